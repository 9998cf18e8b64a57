#!/usr/bin/env bash
# With no display to show it on, the intro says so in one line and fails, rather than
# running unseen on SDL's offscreen fallback; a stray option is refused with status 2.
set -u
korchid="$1"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
      timeout 20 "$korchid" 2>&1)
status=$?
echo "$out"
[ "$status" -eq 1 ] || { echo "expected exit status 1, got $status"; exit 1; }
# One line of our own, and nothing from the display libraries before it.
[ "$(wc -l <<<"$out")" -eq 1 ] || { echo "expected one line"; exit 1; }
grep -q "^korchid: no display to open a window on" <<<"$out" || { echo "no clear line"; exit 1; }

"$korchid" --bogus >/dev/null 2>&1
status=$?
[ "$status" -eq 2 ] || { echo "a stray option gave status $status, expected 2"; exit 1; }
"$korchid" --help | grep -q "^Usage: korchid" || { echo "--help printed no usage"; exit 1; }
[ "$("$korchid" --version)" = "korchid $2" ] || { echo "--version said $("$korchid" --version)"; exit 1; }
