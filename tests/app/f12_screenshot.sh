#!/usr/bin/env bash
# End to end: build/korchid in a window on a virtual X display; F12 saves the screen as the
# indexed PNG numbered after the highest already in the current folder. Skipped (77) when
# Xvfb or xdotool is missing.
set -u
korchid="$(realpath "$1")"
source "$(dirname "$0")/xvfb_session.sh"
start_display 800x600

cd "$scratch"
touch korchid-0041.png
"$korchid" 2>"$scratch/korchid.log" &
korchid_pid=$!

# Press F12 until the picture appears: the first presses may come before the graphics mode.
for _ in $(seq 60); do
  window=$(timeout 2 xdotool search --name '^K-ORCHID$' 2>/dev/null | head -1)
  [ -n "$window" ] && xdotool key --window "$window" F12
  sleep 0.5
  [ -s korchid-0042.png ] && break
done
[ -s korchid-0042.png ] || { echo "no korchid-0042.png"; cat "$scratch/korchid.log"; exit 1; }
# A PNG whose header says 320 x 200, 8 bits, colour type 3 (palette).
header=$(od -An -tx1 -j16 -N10 korchid-0042.png | tr -d ' \n')
[ "$header" = "00000140000000c80803" ] || { echo "unexpected PNG header $header"; exit 1; }
# The pixel's shape, 5 wide to 6 high, so that viewers that honour pHYs show 4:3.
phys=$(od -An -tx1 -v korchid-0042.png | tr -d ' \n' | grep -o '70485973[0-9a-f]\{18\}')
[ "$phys" = "70485973000000050000000600" ] || { echo "no 5:6 pHYs chunk: '$phys'"; exit 1; }
echo "saved korchid-0042.png"

# Shift+F12: the next number, 1600 x 1200 true colour.
xdotool key --window "$window" shift+F12
for _ in $(seq 20); do [ -s korchid-0043.png ] && break; sleep 0.25; done
header=$(od -An -tx1 -j16 -N10 korchid-0043.png 2>/dev/null | tr -d ' \n')
[ "$header" = "00000640000004b00802" ] || { echo "Shift+F12: header '$header'"; cat "$scratch/korchid.log"; exit 1; }
echo "saved korchid-0043.png"
