#!/usr/bin/env bash
# Measures the CPU time build/korchid uses in its window over a stretch of real time
# (default 60 s), with SDL's offscreen video driver and the music playing into the disk
# audio driver. Prints the share of one core.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
korchid="${KORCHID:-build/korchid}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
"$korchid" &
pid=$!
sleep 3  # past the start-up's table building
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks); start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks); end=$(date +%s.%N)
kill -TERM "$pid"; wait "$pid" || true
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" \
  'BEGIN { printf "korchid used %.2f%% of one core over %.1f s\n", 100 * t / hz / (e - s), e - s }'
