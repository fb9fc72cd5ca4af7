#!/usr/bin/env bash
# Times the converter against plain "ffmpeg -target ntsc-dvd" on the same 60 s 1280x720 H.264
# clip and prints the ratio (goal: at or below 0.5). Not a test: run it by hand on a quiet machine.
#   scripts/bench-ctt.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
ctt="$build/Palodrem.app/Contents/MacOS/ctt"
if [ ! -x "$ctt" ]; then
  cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-} >/dev/null
  cmake --build "$build" --target ctt
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "making a 60 s 1280x720 H.264 clip with sound..."
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i testsrc2=size=1280x720:rate=30000/1001 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 60 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$work/clip.mp4"

now() { LC_ALL=C date +%s.%N; }

# The converter as the engine runs it for an NTSC 16:9 title at Medium quality.
start=$(now)
"$ctt" -y -i "$work/clip.mp4" -f mpeg1video -vcodec mpeg2video -b 6291456 -r 29.9 -s 720x480 -aspect 16:9 \
  -qmin 1 -qmax 31 -qscale 3 "$work/t.vob.m2v" -f ac3 -ac 2 -r 29.9 -ar 48000 -ab 128k "$work/t.vob.ac3" -@ >/dev/null
ctt_seconds=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')

start=$(now)
ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/clip.mp4" -target ntsc-dvd "$work/plain.mpg"
ffmpeg_seconds=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')

LC_ALL=C awk -v c="$ctt_seconds" -v f="$ffmpeg_seconds" 'BEGIN {
  printf "ctt:                     %6.2f s\n", c
  printf "ffmpeg -target ntsc-dvd: %6.2f s\n", f
  printf "ratio:                   %6.3f (goal <= 0.5)\n", c / f
}'
