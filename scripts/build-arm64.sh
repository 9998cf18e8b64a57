#!/usr/bin/env bash
# Cross-builds everything for 64-bit ARM Linux into build-arm64/ (KORCHID_ARM64_BUILD_DIR
# moves it): installs what is missing (Debian's aarch64-linux-gnu compilers, the arm64
# libraries through multiarch, qemu-user), builds the native korchid-modbuild in build/ (the
# music module is made at build time by a program that runs here) unless KORCHID_MODBUILD
# names one, then the arm64 build with cmake/aarch64-linux-gnu.cmake. Its tests run under
# qemu-user: ctest --test-dir build-arm64. Arguments go to the build (e.g. --target package).
set -euo pipefail
cd "$(dirname "$0")/.."
KORCHID_MINIMAL=1 scripts/install-deps.sh
scripts/install-arm64-deps.sh

modbuild="${KORCHID_MODBUILD:-}"
if [ -z "$modbuild" ]; then
  native=build
  [ -f "$native/build.ninja" ] || cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$native" --target korchid-modbuild
  modbuild="$PWD/$native/korchid-modbuild"
fi

arm64="${KORCHID_ARM64_BUILD_DIR:-build-arm64}"
cmake -S . -B "$arm64" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DKORCHID_MODBUILD="$modbuild" >/dev/null
cmake --build "$arm64" "$@"
