#!/usr/bin/env bash
# The whole project cross-built for 64-bit ARM (Release) and its whole test suite run under
# qemu-user (the window's tests under Xvfb too), then the arm64 capture's files compared
# with those of the x86-64 build in build/ (KORCHID_BUILD_DIR), which must exist.
# Skipped here: only the page's tests (label web: WebAssembly, the same on every processor,
# run in the x86-64 pass); every other test runs under the emulator.
set -euo pipefail
cd "$(dirname "$0")/.."
native="${KORCHID_BUILD_DIR:-build}"
arm64="${KORCHID_ARM64_BUILD_DIR:-build-arm64}"
KORCHID_MODBUILD="$PWD/$native/korchid-modbuild" scripts/build-arm64.sh
ctest --test-dir "$arm64" --output-on-failure -j"$(nproc)" -LE web
scripts/compare-arm64-capture.sh "$native" "$arm64"
