#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a temporary
# root and checks it as a user's machine would meet it: the files where the
# desktop looks, the validators, the reader starting from the menu entry's
# command on its own book, the single-instance hand-over, a screen reader's
# walk of the installed reader, and mklib building a book from the package
# alone.
#
#     test_package.sh BUILD_DIR SOURCE_DIR PYTHON
#
# Exit code 0 when all checks pass, 1 on a failure, 77 when a tool is
# missing (the test is then skipped).
set -euo pipefail

build=$1
source=$2
python=${3:-python3}

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-query desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "test_package: skipped: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qm-package.XXXXXX")
reader_pid=""
cleanup() {
    if [ -n "$reader_pid" ] && kill -0 "$reader_pid" 2>/dev/null; then
        kill "$reader_pid" 2>/dev/null || true
        wait "$reader_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "test_package: FAIL: $*"
    exit 1
}
log() { echo "test_package: $*"; }

# --- the package ---------------------------------------------------------------
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack failed"
fi
debs=("$work"/out/quillmere_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single quillmere package: ${debs[*]}"
deb=${debs[0]}
log "built $(basename "$deb"), $(stat -c %s "$deb") bytes"

depends=$(dpkg-deb -f "$deb" Depends)
log "Depends: $depends"
# Found by dpkg-shlibdeps from the libraries the reader links.
# Qt's translations are loaded, not linked.
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-translations-l10n; do
    grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
log "Recommends: $recommends"
grep -Eq "(^|, )kchmviewer \| xchm(,|$)" <<<"$recommends" || fail "Recommends lacks a CHM viewer"
# Every dependency is a real package of this system, as apt will want it.
while read -r name; do
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' ||
        fail "dependency $name is not an installed package here"
done < <(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g; s/:any$//' | grep -v '^$' | sort -u)

dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
program=$usr/lib/quillmere

# --- files -------------------------------------------------------------------------
[ -L "$usr/bin/quillmere" ] || fail "bin/quillmere is not a link"
[ "$(readlink "$usr/bin/quillmere")" = "../lib/quillmere/quillmere" ] ||
    fail "bin/quillmere points to $(readlink "$usr/bin/quillmere")"
[ -x "$program/quillmere" ] || fail "no reader in lib/quillmere"
for f in "多媒体目录.TXT" "光盘SJK/TOC1.DB" "光盘SJK/TOC1.MB" "images/mxskin.skn" "帮助.chm" "Web"; do
    [ -e "$program/$f" ] || fail "the library lacks $f"
done
[ -x "$usr/bin/quillmere-mklib" ] || fail "no quillmere-mklib"
[ -f "$usr/share/doc/quillmere/mklib.md" ] || fail "no guide to mklib"
[ -f "$usr/share/doc/quillmere/sample-book/contents.txt" ] || fail "no sample book sources"

png_size() {
    # Width and height from the PNG header.
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", ($1*16777216)+($2*65536)+($3*256)+$4, ($5*16777216)+($6*65536)+($7*256)+$8 }'
}
for size in 16 22 24 32 48 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/example.varnholt.Quillmere.png
    [ -f "$icon" ] || fail "no ${size}px icon"
    [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "the ${size}px icon is $(png_size "$icon")"
done

# --- validators ---------------------------------------------------------------------
desktop=$usr/share/applications/example.varnholt.Quillmere.desktop
metainfo=$usr/share/metainfo/example.varnholt.Quillmere.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q '^Categories=Education;Office;$' "$desktop" || fail "categories"
grep -q '^Name\[zh_CN\]=' "$desktop" || fail "no Chinese name"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
# The reader takes no files; a second start only raises the first.
[ "$exec_line" = "quillmere" ] || fail "Exec=$exec_line"
[ -e "$usr/bin/$exec_line" ] || fail "the menu entry's command $exec_line is not in bin"

# --- the installed reader on its book, offscreen ------------------------------------
runtime=$work/runtime
mkdir -m 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
QT_QPA_PLATFORM=offscreen "$usr/bin/$exec_line" >"$work/reader.log" 2>&1 &
reader_pid=$!
# The reader makes its private temp folder as its guard starts, then builds
# the window; after that it runs until it is closed.
for _ in $(seq 1 100); do
    [ -n "$(ls -A "$runtime")" ] && break
    kill -0 "$reader_pid" 2>/dev/null || break
    sleep 0.1
done
sleep 2
if ! kill -0 "$reader_pid" 2>/dev/null; then
    wait "$reader_pid" && rc=0 || rc=$?
    cat "$work/reader.log"
    fail "the installed reader ended with $rc"
fi
[ -n "$(ls -A "$runtime")" ] || fail "the reader made no temp folder"
log "the installed reader runs (pid $reader_pid)"

# A second start hands over to the first and ends at once.
QT_QPA_PLATFORM=offscreen timeout 20 "$usr/bin/$exec_line" >>"$work/reader.log" 2>&1 ||
    fail "the second start did not hand over (exit $?)"
kill -0 "$reader_pid" 2>/dev/null || fail "the first reader ended at the second start"
log "a second start handed over and ended"
kill "$reader_pid"
wait "$reader_pid" 2>/dev/null || true
reader_pid=""

# --- what a screen reader finds in the installed reader ------------------------------
rc=0
"$python" "$source/tests/desktop/atspi_walk.py" "$usr/bin/$exec_line" || rc=$?
case $rc in
    0) ;;
    77) log "no accessibility walk of the installed reader: a tool is missing" ;;
    *) fail "the accessibility walk of the installed reader failed" ;;
esac

# --- an author's book from the package alone ---------------------------------------
book=$work/my-book
mkdir "$book"
cp "$program/quillmere" "$book/"
"$usr/bin/quillmere-mklib" "$usr/share/doc/quillmere/sample-book" "$book" >"$work/mklib.log" 2>&1 || {
    cat "$work/mklib.log"
    fail "quillmere-mklib failed on the packaged sample book"
}
cmp -s "$book/多媒体目录.TXT" "$program/多媒体目录.TXT" || fail "the rebuilt contents file differs"
# The table carries its time of writing; its size is the book's.
[ "$(stat -c %s "$book/光盘SJK/TOC1.DB")" = "$(stat -c %s "$program/光盘SJK/TOC1.DB")" ] ||
    fail "the rebuilt content table differs in size"
log "quillmere-mklib built the sample book beside a copy of the reader"
log "PASS"
