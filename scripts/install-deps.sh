#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing (as root or with sudo).
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libsoxr-dev libgtest-dev
          googletest libbenchmark-dev libcli11-dev help2man)
# Optional tools: video capture, the fuzzers, the checkers, Xvfb for the window test, and
# sox to measure the sound files.
optional=(ffmpeg sox clang libclang-rt-dev clang-tidy clang-format xvfb xdotool imagemagick)
[ "${KORCHID_MINIMAL:-0}" = 1 ] && optional=()

missing=()
for p in "${packages[@]}" "${optional[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser build and its page test (emscripten, chromium, puppeteer-core).
[ "${KORCHID_MINIMAL:-0}" = 1 ] || "$(dirname "$0")/install-web-deps.sh" --test
