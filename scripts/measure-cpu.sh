#!/usr/bin/env bash
# Measures the share of one core and the memory (resident set) build/korchid uses over a
# stretch of real time (default 60 s) with the music playing into SDL's disk audio driver:
#   offscreen          SDL's offscreen video driver (no display at all)
#   window 1280x1024   a real window on a virtual X display (Xvfb) of 1280 x 1024
#   fullscreen 1920x1080  fullscreen on a virtual X display of 1920 x 1080
# Xvfb has no GPU, so this is the machine-without-GPU case. Extra arguments go to korchid
# (e.g. --look crt, or --present gpu to force the GPU path onto the software rasteriser).
# Usage: scripts/measure-cpu.sh [SECONDS] [KORCHID OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
korchid="${KORCHID:-build/korchid}"
scratch=$(mktemp -d)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null XDG_CONFIG_HOME="$scratch/config"

# One run: start it, let the start-up pass, then count its CPU ticks and read its RSS.
measure() {  # label, then the command
  local label="$1"
  shift
  "$@" 2>"$scratch/err" &
  local pid=$!
  sleep 5  # past the start-up's table building and the loading screen
  ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  local before after start end rss
  before=$(ticks); start=$(date +%s.%N)
  sleep "$seconds"
  after=$(ticks); end=$(date +%s.%N)
  rss=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
  kill -TERM "$pid"; wait "$pid" || true
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" \
      -v rss="$rss" -v label="$label" \
    'BEGIN { printf "%-22s %5.2f%% of one core over %.0f s, %.1f MB resident\n",
             label, 100 * t / hz / (e - s), e - s, rss / 1024 }'
  grep -v "^korchid: no sound device" "$scratch/err" || true
}

start_xvfb() {  # WIDTHxHEIGHT
  [ -n "$xvfb" ] && { kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; }
  rm -f "$scratch/display"
  Xvfb -displayfd 3 -noreset -screen 0 "$1x24" 3>"$scratch/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$scratch/display")"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
SDL_VIDEODRIVER=offscreen measure "offscreen" "$korchid" "$@"
if command -v Xvfb >/dev/null; then
  start_xvfb 1280x1024
  measure "window 1280x1024" "$korchid" --window 1280x1024 "$@"
  start_xvfb 1920x1080
  measure "fullscreen 1920x1080" "$korchid" --fullscreen "$@"
else
  echo "no Xvfb: the window was not measured (apt-get install xvfb)"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
