#!/usr/bin/env bash
# The window, drawn a change at a time while the show runs, holds exactly the screen: paused
# after some seconds of the show, its pixels equal Shift+F12's 1600 x 1200 picture of the same
# screen, scaled whole. A 1600 x 1200 window takes that picture's size, so nothing differs
# unless the window missed a change.
set -u
korchid="$(realpath "$1")"
source "$(dirname "$0")/xvfb_session.sh"
command -v import >/dev/null && command -v compare >/dev/null || { echo "needs imagemagick"; exit 77; }
start_display 1600x1200
cd "$scratch"
"$korchid" --window 1600x1200 --look sharp 2>"$scratch/err" &
korchid_pid=$!
window=$(wait_for_window) || no_window
sleep 8  # the loading screen, then a few seconds of the show
xdotool key --window "$window" p
for _ in $(seq 40); do
  case "$(xdotool getwindowname "$window" 2>/dev/null)" in *paused*) break ;; esac
  sleep 0.25
done
case "$(xdotool getwindowname "$window")" in
  *paused*) ;;
  *) echo "the window's title never said paused"; exit 1 ;;
esac
xdotool key --window "$window" shift+F12
for _ in $(seq 40); do [ -s korchid-0001.png ] && break; sleep 0.25; done
[ -s korchid-0001.png ] || { echo "Shift+F12 saved nothing"; cat "$scratch/err"; exit 1; }
import -window "$window" "$scratch/window.png"
end_with Escape 0
differing=$(compare -metric AE korchid-0001.png "$scratch/window.png" null: 2>&1)
echo "pixels that differ between the window and the screen: $differing"
[ "$differing" = "0" ] || exit 1
