#!/usr/bin/env bash
# End to end on a virtual X display: the first run writes the settings file; the window's
# size and the fullscreen state are remembered for the next run; the command line wins over
# the file; a wrong line gets one warning, its default, and the file stays as it was; what
# the user writes into the file while korchid runs stays.
set -u
korchid="$1"
source "$(dirname "$0")/xvfb_session.sh"
start_display 1280x1024
conf="$XDG_CONFIG_HOME/korchid/korchid.conf"
geometry() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }

# First run, with a size on the command line; the user makes the window larger.
"$korchid" --window 640x480 2>"$scratch/err" &
korchid_pid=$!
window=$(wait_for_window) || no_window
[ "$(geometry)" = 640x480 ] || { echo "--window 640x480 gave $(geometry)"; exit 1; }
grep -q "^# Allowed: a whole number from 0 to 100.$" "$conf" || { echo "no documented file"; cat "$conf"; exit 1; }
xdotool windowsize "$window" 800 600
# The user edits the file meanwhile: a comment and a volume.
sed -i 's/^volume = 100$/volume = 40/' "$conf"
printf '# written while korchid ran\n' >>"$conf"
cp "$conf" "$scratch/edited"
sleep 1
end_with TERM 143
grep -qx "window = 800x600" "$conf" || { echo "size not remembered"; cat "$conf"; exit 1; }
diff "$scratch/edited" "$conf" | grep '^[<>]' | sort >"$scratch/changed"
printf '< window = auto\n> window = 800x600\n' | cmp -s - "$scratch/changed" ||
  { echo "the edits made while korchid ran were not kept:"; diff "$scratch/edited" "$conf"; exit 1; }

# Second run: the remembered size; F11, then Esc: fullscreen is remembered.
"$korchid" 2>"$scratch/err" &
korchid_pid=$!
window=$(wait_for_window) || no_window
[ "$(geometry)" = 800x600 ] || { echo "remembered 800x600, opened $(geometry)"; exit 1; }
xdotool key --window "$window" F11
sleep 1
end_with Escape 0
grep -qx "fullscreen = yes" "$conf" || { echo "fullscreen not remembered"; cat "$conf"; exit 1; }
[ ! -s "$scratch/err" ] || { echo "unexpected messages:"; cat "$scratch/err"; exit 1; }

# The command line over the file: a window, at its size, though the file says fullscreen.
"$korchid" --window 700x500 2>"$scratch/err" &
korchid_pid=$!
window=$(wait_for_window) || no_window
[ "$(geometry)" = 700x500 ] || { echo "--window 700x500 over the file gave $(geometry)"; exit 1; }
end_with INT 130

# A wrong line: one warning naming file, line and key; the defaults; the file as it was.
printf '# my settings\nvolume = loud\nwindow = 720x540\n' >"$conf"
cp "$conf" "$scratch/before"
"$korchid" 2>"$scratch/err" &
korchid_pid=$!
window=$(wait_for_window) || no_window
[ "$(geometry)" = 720x540 ] || { echo "the good line was not used: $(geometry)"; exit 1; }
xdotool windowsize "$window" 900 700
sleep 1
end_with Escape 0
expected="korchid: $conf:2: volume = \"loud\" is not a whole number from 0 to 100; using the default 100"
[ "$(cat "$scratch/err")" = "$expected" ] || { echo "warning was:"; cat "$scratch/err"; exit 1; }
cmp -s "$conf" "$scratch/before" || { echo "the file with a wrong line was changed"; exit 1; }
[ "$(ls -A "$XDG_CONFIG_HOME/korchid")" = korchid.conf ] || { echo "files left:"; ls -A "$XDG_CONFIG_HOME/korchid"; exit 1; }
echo "settings remembered, command line first, wrong line warned"
