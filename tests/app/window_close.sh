#!/usr/bin/env bash
# Starts the intro without a real display or sound card, lets it run into the frame loop,
# then stops it with SIGTERM (and again with SIGINT, as Ctrl+C does): the same clean
# shutdown as Esc or the window's close button, then the signal's status, 128 + N.
set -u
korchid="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/audio.raw"
for signal in TERM INT; do
  "$korchid" &
  pid=$!
  sleep 4
  kill -0 "$pid" 2>/dev/null || { echo "korchid ended before the quit event"; wait "$pid"; exit 1; }
  kill -"$signal" "$pid"
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "korchid did not end after SIG$signal"
    kill -KILL "$pid"
    exit 1
  fi
  wait "$pid"
  status=$?
  expected=$((128 + $(kill -l "$signal")))
  echo "SIG$signal: exit status $status"
  [ "$status" -eq "$expected" ] || { echo "expected $expected"; exit 1; }
done
# The music played through the disk audio device meanwhile.
[ -s "$scratch/audio.raw" ] || { echo "no audio was written"; exit 1; }
