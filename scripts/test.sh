#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test.
# KORCHID_BUILD_DIR and KORCHID_SANITIZE (address or thread) choose another build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir="${KORCHID_BUILD_DIR:-build}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORCHID_SANITIZE="${KORCHID_SANITIZE:-}" >/dev/null
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" ${KORCHID_CTEST_ARGS:-}
