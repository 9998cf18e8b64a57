#!/usr/bin/env bash
# Runs build/korchid in a real window on a virtual X display (Xvfb), takes a screenshot of
# the window at its first size and after a resize, and ends it with the window's quit event.
# The pictures land in the folder given (default: window-check/), to be looked at.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-window-check}"
mkdir -p "$out"
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "needs $tool: apt-get install xvfb xdotool imagemagick"; exit 2; }
done
display=:$((90 + RANDOM % 9))
Xvfb "$display" -noreset -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
build/korchid &
pid=$!
sleep 8
window=$(xdotool search --name K-ORCHID | head -1)
import -window "$window" "$out/window-default.png"
xdotool windowsize "$window" 1000 500
sleep 1
import -window "$window" "$out/window-resized.png"
kill -TERM "$pid"
wait "$pid" && echo "korchid ended with status 0"
ls -l "$out"
