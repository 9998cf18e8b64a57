#!/usr/bin/env bash
# F11 on a display without a window manager: the picture fills the largest 4:3 area of the
# screen, centred, black around it (a screenshot of the whole screen).
set -u
korchid="$1"
source "$(dirname "$0")/xvfb_session.sh"
command -v import >/dev/null && command -v convert >/dev/null || { echo "needs imagemagick"; exit 77; }
start_display 1920x1080
"$korchid" --look sharp 2>"$scratch/err" &
korchid_pid=$!
window=$(wait_for_window) || no_window
sleep 2
xdotool key --window "$window" F11
sleep 2
import -window root "$scratch/screen.png"
end_with Escape 0
# The picture's box: 1333 x 1000 at (293, 40) on 1920 x 1080 (whole rows of 5). Its
# content may be dark at an edge, so the box of what is not black must lie inside that
# area, fill most of it, and sit in the middle of the screen.
read -r w h x y < <(convert "$scratch/screen.png" -fuzz 2% -trim -format '%w %h %X %Y\n' info: | tr -d '+')
echo "picture's box: ${w}x${h} at $x,$y"
awk -v w="$w" -v h="$h" -v x="$x" -v y="$y" 'BEGIN {
  inside = x >= 293 && y >= 40 && x + w <= 293 + 1333 && y + h <= 40 + 1000
  large = w >= 1333 * 0.8 && h >= 1000 * 0.8
  centred = (x + w / 2 - 960)^2 < 80^2 && (y + h / 2 - 540)^2 < 80^2
  exit !(inside && large && centred)
}' || { echo "the picture is not the centred 4:3 area"; exit 1; }
