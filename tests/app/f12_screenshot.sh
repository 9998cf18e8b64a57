#!/usr/bin/env bash
# End to end: build/korchid in a window on a virtual X display; F12 saves the screen as the
# indexed PNG numbered after the highest already in the current folder, never over a file
# there (one the folder does not list, one another window saves). Skipped (77) when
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

end_with Escape 0
saved() { grep -c '^korchid: saved ' "$1"; }
window_of() {  # PID: its window's id, once it is there
  local window
  for _ in $(seq 60); do
    window=$(timeout 2 xdotool search --all --pid "$1" --name '^K-ORCHID$' 2>/dev/null | head -1)
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.5
  done
  echo "no window of korchid $1" >&2
  return 1
}

# A folder the user may write to but not list, with a picture already in it: F12 takes the
# next free number and leaves that picture as it was. As root, korchid runs as the user
# nobody there, for whom the folder's permissions hold.
as_user=()
mkdir "$scratch/hidden" "$scratch/hidden-config"
echo "an earlier picture" >"$scratch/hidden/korchid-0001.png"
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  chown -R nobody "$scratch/hidden" "$scratch/hidden-config"
  chmod 0711 "$scratch"
fi
chmod 0300 "$scratch/hidden"
cd "$scratch/hidden"
"${as_user[@]}" env XDG_CONFIG_HOME="$scratch/hidden-config" "$korchid" 2>"$scratch/hidden.log" &
korchid_pid=$!
window=$(window_of "$korchid_pid") || { cat "$scratch/hidden.log"; exit 1; }
for _ in $(seq 60); do
  xdotool key --window "$window" F12
  sleep 0.5
  [ "$(saved "$scratch/hidden.log")" -ge 1 ] && break
done
grep -qx "korchid: saved korchid-0002.png" "$scratch/hidden.log" &&
  [ "$(cat "$scratch/hidden/korchid-0001.png")" = "an earlier picture" ] ||
  { echo "in a folder that cannot be listed:"; cat "$scratch/hidden.log"; exit 1; }
echo "unlisted korchid-0001.png kept, saved korchid-0002.png"
end_with Escape 0

# Two windows in one folder, F12 ten times to each in turn: every "saved" is a file of its
# own, none replaced by the other window's.
mkdir "$scratch/two" && cd "$scratch/two"
"$korchid" 2>"$scratch/first.log" &
korchid_pid=$!
"$korchid" 2>"$scratch/second.log" &
second_pid=$!
trap 'kill -TERM "$second_pid" 2>/dev/null; wait "$second_pid"; cleanup' EXIT
windows=("$(window_of "$korchid_pid")" "$(window_of "$second_pid")")
[ -n "${windows[0]}" ] && [ -n "${windows[1]}" ] || exit 1
# Once both show the picture (the first presses may come before the graphics mode)...
logs=("$scratch/first.log" "$scratch/second.log")
for _ in $(seq 60); do
  showing=0
  for i in 0 1; do
    if [ "$(saved "${logs[$i]}")" -ge 1 ]; then
      showing=$((showing + 1))
    else
      xdotool key --window "${windows[$i]}" F12
    fi
  done
  [ "$showing" -eq 2 ] && break
  sleep 0.5
done
# ... ten presses each, as fast as they come.
for _ in $(seq 10); do
  for window in "${windows[@]}"; do xdotool key --window "$window" F12; done
done
for _ in $(seq 120); do
  [ "$(saved "${logs[0]}")" -ge 11 ] && [ "$(saved "${logs[1]}")" -ge 11 ] && break
  sleep 0.5
done
# What counts is that every "saved" is a file of its own. A slow build (the sanitizers) may
# miss a press now and then, so each window need not have saved all eleven.
said=$(($(saved "${logs[0]}") + $(saved "${logs[1]}")))
files=$(ls korchid-*.png | wc -l)
[ "$(saved "${logs[0]}")" -ge 6 ] && [ "$(saved "${logs[1]}")" -ge 6 ] && [ "$files" -eq "$said" ] ||
  { echo "$said screenshots said saved, $files files"; cat "${logs[@]}"; exit 1; }
echo "two windows: $said screenshots, $files files"
