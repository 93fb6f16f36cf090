#!/usr/bin/env bash
# Smoke run of one fuzz target: every input of its corpus and of its
# committed regressions once, then a short run of a fixed number of
# mutations from them. Crash files go to ARTIFACTS.
#
#   smoke.sh TARGET CORPUS REGRESSIONS ARTIFACTS [RUNS]
set -euo pipefail
target=$1 corpus=$2 regressions=$3 artifacts=$4 runs=${5:-3000}
mkdir -p "$artifacts"
inputs=("$corpus"/*)
if [ -d "$regressions" ]; then inputs+=("$regressions"/*); fi
name=$(basename "$target")
flags=(-timeout=20 -rss_limit_mb=2048 -artifact_prefix="$artifacts/$name-")
"$target" "${flags[@]}" "${inputs[@]}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dirs=("$work" "$corpus")
if [ -d "$regressions" ]; then dirs+=("$regressions"); fi
"$target" "${flags[@]}" -runs="$runs" "${dirs[@]}"
