#!/usr/bin/env bash
# The intro is deterministic: the arm64 korchid-capture (under qemu-user) must write the same
# PNG, WAV and VGM bytes as the x86-64 one for the same options. Also says how far the files
# resampled by libsoxr (48,000 and 44,100 Hz) differ, which its own SIMD may round
# differently on each processor (said, not failed).
# Usage: compare-arm64-capture.sh [X86_BUILD [ARM64_BUILD]]   (build and build-arm64)
set -euo pipefail
cd "$(dirname "$0")/.."
x86="${1:-build}"
arm64="${2:-build-arm64}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

capture() {  # capture BUILD NAME OPTIONS...
  local build="$1" name="$2"
  shift 2
  local run=("$build/korchid-capture")
  [ "$build" = "$arm64" ] && run=(qemu-aarch64 "$build/korchid-capture")
  mkdir -p "$scratch/$name"
  "${run[@]}" --quiet --frames 700 --seed 4242 --wav "$scratch/$name/sound.wav" "$@"
}

for build in "$x86" "$arm64"; do
  name=x86
  [ "$build" = "$arm64" ] && name=arm64
  capture "$build" "$name" --png 350,700 --out "$scratch/$name" --vgm "$scratch/$name/music.vgm"
done
status=0
for f in "$scratch"/x86/*; do
  name=$(basename "$f")
  if cmp -s "$f" "$scratch/arm64/$name"; then
    echo "same bytes: $name"
  else
    echo "DIFFERENT: $name ($(cmp -l "$f" "$scratch/arm64/$name" 2>/dev/null | wc -l) bytes differ)"
    status=1
  fi
done
[ "$(find "$scratch/x86" -type f | wc -l)" -ge 4 ] || { echo "the capture wrote too few files"; status=1; }

# Resampled: samples that differ, and by how much at most.
for rate in 48000 44100; do
  capture "$x86" "x86-$rate" --rate "$rate"
  capture "$arm64" "arm64-$rate" --rate "$rate"
  x="$scratch/x86-$rate/sound.wav" a="$scratch/arm64-$rate/sound.wav"
  if [ "$(stat -c %s "$x")" != "$(stat -c %s "$a")" ]; then
    echo "$rate Hz (libsoxr): the files differ in length"
    continue
  fi
  cmp -s <(head -c 44 "$x") <(head -c 44 "$a") || echo "$rate Hz (libsoxr): the WAV headers differ"
  paste <(od -An -v -td2 -w2 -j44 "$x") <(od -An -v -td2 -w2 -j44 "$a") |
    awk -v rate="$rate" '{ n++; d = $1 - $2; if (d < 0) d = -d; if (d) { k++; if (d > m) m = d } }
      END { printf "%s Hz (libsoxr): %d of %d samples differ, by at most %d\n", rate, k, n, m }'
done
exit $status
