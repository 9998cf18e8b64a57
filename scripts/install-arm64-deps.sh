#!/usr/bin/env bash
# Installs what the arm64 cross build and its tests need: Debian's aarch64-linux-gnu
# compilers, the project's libraries for arm64 through multiarch, and qemu-user to run
# the arm64 programs and tests on this machine. lintian checks the Debian packages.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "Adding the arm64 architecture to dpkg"
  $sudo dpkg --add-architecture arm64
fi

packages=(g++-aarch64-linux-gnu qemu-user lintian
          libsdl2-dev:arm64 libpng-dev:arm64 libsoxr-dev:arm64 libgtest-dev:arm64
          libbenchmark-dev:arm64)

# shellcheck source=scripts/apt-packages.sh
source scripts/apt-packages.sh
install_missing_packages "${packages[@]}"
