#!/usr/bin/env bash
# How many times faster than real time build/korchid-capture renders one full caption
# cycle (1,536 frames, after the loading screen) with its sound, writing a PNG of every
# 70th frame and the WAV file. Runs it several times (default 5) and reports the fastest
# run, by wall-clock time and by CPU time.
set -euo pipefail
cd "$(dirname "$0")/.."
capture="${KORCHID_CAPTURE:-build/korchid-capture}"
runs="${1:-5}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

best_wall="" best_cpu="" samples=""
for _ in $(seq "$runs"); do
  rm -f "$scratch"/*
  TIMEFORMAT='%R %U %S'
  { time "$capture" --frames 1536 --png every:70 --wav "$scratch/cycle.wav" --out "$scratch" \
      >"$scratch/summary" 2>"$scratch/errors"; } 2>"$scratch/time"
  read -r wall user sys <"$scratch/time"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
  best_wall=$(awk -v a="$wall" -v b="${best_wall:-$wall}" 'BEGIN { print (a < b ? a : b) }')
  best_cpu=$(awk -v a="$cpu" -v b="${best_cpu:-$cpu}" 'BEGIN { print (a < b ? a : b) }')
  samples=$(awk '{ print $3 }' "$scratch/summary")
done

# The run's own length: every chip sample from power-on to Esc, at 3,579,545 / 72 Hz.
awk -v n="$samples" -v wall="$best_wall" -v cpu="$best_cpu" -v runs="$runs" 'BEGIN {
  show = n * 72 / 3579545
  printf "rendered %.2f s of show (loading screen + 1,536 frames, %d samples), 22 PNG + WAV\n", show, n
  printf "fastest of %d runs: %.3f s wall clock = %.0f x real time; %.3f s CPU = %.0f x\n",
         runs, wall, show / wall, cpu, show / cpu
}'
