#!/usr/bin/env bash
# Installs what is missing, builds the release reader with its sample book and
# opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target quillmere
exec build/release/bin/quillmere
