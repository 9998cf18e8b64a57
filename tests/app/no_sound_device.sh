#!/usr/bin/env bash
# Without a sound device (ALSA with a configuration it cannot read, which makes the library
# itself complain): one line of our own, and the intro runs on silent until stopped.
set -u
korchid="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$scratch/missing.conf"
export XDG_CONFIG_HOME="$scratch/config"
"$korchid" 2>"$scratch/err" &
pid=$!
sleep 4
kill -0 "$pid" 2>/dev/null || { echo "korchid ended"; cat "$scratch/err"; exit 1; }
kill -TERM "$pid"
wait "$pid"
status=$?
cat "$scratch/err"
[ "$status" -eq 143 ] || { echo "status $status, expected 143"; exit 1; }
[ "$(wc -l <"$scratch/err")" -eq 1 ] || { echo "expected one line"; exit 1; }
grep -q "^korchid: no sound device (.*); running silent$" "$scratch/err" || { echo "not the line"; exit 1; }
