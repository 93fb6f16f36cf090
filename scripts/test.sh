#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: once in the
# debug build and once under AddressSanitizer and UndefinedBehaviorSanitizer;
# then the fuzz targets, each a short run over its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# --- print queue for the printing tests ------------------------------------------
# The printing tests print through CUPS to a PDF queue, as a reader's desktop
# does. What is missing is started here, and only that is stopped at the end.
print_queue=QuillmerePDF
print_sudo=""
if [ "$(id -u)" -ne 0 ]; then print_sudo="sudo"; fi
print_cupsd_pid=""
print_queue_added=""
print_cleanup() {
    if [ -n "$print_queue_added" ]; then $print_sudo lpadmin -x "$print_queue" 2>/dev/null || true; fi
    if [ -n "$print_cupsd_pid" ]; then
        $print_sudo kill "$print_cupsd_pid" 2>/dev/null || true
        wait "$print_cupsd_pid" 2>/dev/null || true
    fi
}
trap print_cleanup EXIT
print_scheduler_up() { lpstat -r 2>/dev/null | grep -q "is running"; }
if ! print_scheduler_up; then
    $print_sudo cupsd -F </dev/null >/dev/null 2>&1 &
    print_cupsd_pid=$!
    for _ in $(seq 150); do print_scheduler_up && break; sleep 0.2; done
fi
if print_scheduler_up && ! lpstat -v "$print_queue" >/dev/null 2>&1; then
    # pdftocairo keeps the text of the page readable in the queue's output.
    $print_sudo lpadmin -p "$print_queue" -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd \
        -o pdftops-renderer-default=pdftocairo -o printer-is-shared=false -E 2>/dev/null &&
        print_queue_added=1
fi
if ! lpstat -v "$print_queue" >/dev/null 2>&1; then
    echo "test.sh: could not set up the print queue $print_queue" >&2
    exit 1
fi
# Where cups-pdf writes: its "Out" setting, ${HOME} being the job owner's home.
print_out=$(sed -n 's/^[[:space:]]*Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n 1)
print_out=${print_out:-'${HOME}/PDF'}
export QM_CUPS_PDF_OUT="${print_out//'${HOME}'/$HOME}"
# --- end of the print queue ------------------------------------------------------
jobs=$(nproc)
for preset in debug asan-ubsan; do
    echo "== $preset =="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

# The fuzz targets (clang, libFuzzer): a target that no longer builds, or an
# input of its corpus that fails, fails the suite.
echo "== fuzz =="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"
