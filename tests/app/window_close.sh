#!/usr/bin/env bash
# Starts the intro without a real display or sound card, lets it run into the frame loop,
# then sends the quit event (SDL turns SIGTERM into the same event as the window's close
# button) and expects a clean exit with status 0.
set -u
korchid="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/audio.raw"
"$korchid" &
pid=$!
sleep 4
kill -0 "$pid" 2>/dev/null || { echo "korchid ended before the quit event"; wait "$pid"; exit 1; }
kill -TERM "$pid"
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "korchid did not end after the quit event"
  kill -KILL "$pid"
  exit 1
fi
wait "$pid"
status=$?
echo "exit status $status"
[ "$status" -eq 0 ] || exit 1
# The music played through the disk audio device meanwhile.
[ -s "$scratch/audio.raw" ] || { echo "no audio was written"; exit 1; }
