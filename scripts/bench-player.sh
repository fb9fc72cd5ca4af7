#!/usr/bin/env bash
# Plays a 10 s 1920x1080 H.264 clip with sound through the preview player into a 352x288 picture,
# copying every refreshed picture as the preview window does, and prints the CPU time per second
# of video (goal: below 0.5) and the late or dropped pictures (goal: none). Not a test: run it by
# hand on a quiet machine.
#   scripts/bench-player.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
bench="$build/av_utils/player/player_bench"
if [ ! -x "$bench" ]; then
  cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-} >/dev/null
  cmake --build "$build" --target player_bench
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

frames=250
echo "making a 10 s 1920x1080 H.264 clip with sound..."
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i testsrc2=size=1920x1080:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 10 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$work/clip.mp4"

SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$bench" "$work/clip.mp4" 352 288 | tee "$work/out.txt"
LC_ALL=C awk -v frames="$frames" '
  /CPU per video second/ { cpu = $NF }
  /pictures shown/ { shown = $NF }
  /pictures late/ { late = $NF }
  END {
    printf "pictures dropped:       %8d\n", frames - shown
    printf "goal: CPU per video second < 0.5 (%s), no late or dropped picture (%s)\n",
      cpu < 0.5 ? "met" : "missed", late == 0 && shown == frames ? "met" : "missed"
  }' "$work/out.txt"
