#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing (as root or with sudo).
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libsoxr-dev libgtest-dev
          googletest libbenchmark-dev libcli11-dev help2man)
# Optional tools: video capture, the fuzzers, the checkers, Xvfb for the window test, and
# sox to measure the sound files.
optional=(ffmpeg sox clang libclang-rt-dev clang-tidy clang-format xvfb xdotool imagemagick)
[ "${KORCHID_MINIMAL:-0}" = 1 ] && optional=()

# shellcheck source=scripts/apt-packages.sh
source "$(dirname "$0")/apt-packages.sh"
install_missing_packages "${packages[@]}" "${optional[@]}"

# The browser build and its page test (emscripten, chromium, puppeteer-core).
[ "${KORCHID_MINIMAL:-0}" = 1 ] || "$(dirname "$0")/install-web-deps.sh" --test
