#!/usr/bin/env bash
# The Debian packages: builds both (`--target package` in the x86-64 build and the arm64
# one), checks them with lintian (an error fails), unpacks each into a scratch root and runs
# its programs from there: --version, a capture of a few frames with a short WAV (the arm64
# ones under qemu-user).
# Usage: check-packages.sh [X86_BUILD [ARM64_BUILD]]   (build and build-arm64)
set -euo pipefail
cd "$(dirname "$0")/.."
x86="${1:-build}"
arm64="${2:-build-arm64}"
version=$(sed -n 's/^project(korchid VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --build "$x86" --target package >/dev/null
cmake --build "$arm64" --target package >/dev/null
# Each package as CPack names it, after the machine it is for (Debian's architecture names).
native=$(dpkg --print-architecture)
x86_deb="$x86/korchid_${version}_${native}.deb"
arm64_deb="$arm64/korchid_${version}_arm64.deb"
debs=("$x86_deb" "$arm64_deb")
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || { echo "no package $deb"; exit 1; }
  echo "$deb: $(dpkg-deb -f "$deb" Depends)"
done
# Kept warnings: see README (Quality).
lintian --fail-on error --info "${debs[@]}"

for arch in x86-64 arm64; do
  root="$scratch/$arch"
  run=()
  deb="$x86_deb"
  [ "$arch" = arm64 ] && run=(qemu-aarch64) && deb="$arm64_deb"
  dpkg-deb -x "$deb" "$root"
  for program in korchid korchid-capture korchid-play korchid-modbuild opl2-render; do
    line=$("${run[@]}" "$root/usr/bin/$program" --version)
    echo "$arch $program: $line"
    [[ "$line" == *"$version"* ]] || { echo "$program --version does not say $version"; exit 1; }
  done
  "${run[@]}" "$root/usr/bin/korchid-capture" --quiet --frames 140 --png 140 --out "$root/shots" \
    --wav "$root/short.wav"
  [ "$(head -c 4 "$root/short.wav")" = RIFF ] || { echo "$arch: the capture's WAV is not one"; exit 1; }
  [ "$(stat -c %s "$root/short.wav")" -gt 100000 ] || { echo "$arch: the WAV is too short"; exit 1; }
  ls "$root/shots"/*.png >/dev/null || { echo "$arch: the capture wrote no PNG"; exit 1; }
  gzip -t "$root/usr/share/man/man6/korchid.6.gz"
  [ -f "$root/usr/share/applications/korchid.desktop" ] || { echo "$arch: no menu entry"; exit 1; }
  echo "$arch: the unpacked programs run"
done
