#!/usr/bin/env bash
# Times one whole generation (three 60 s 1280x720 H.264 titles with sound, PAL 4:3, a menu page)
# against plain "ffmpeg -target pal-dvd" conversions of the same sources, and prints the ratio
# (goal: at or below 1.15). Not a test: run it by hand on a quiet machine.
#   scripts/bench-generate.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
driver="$build/dvdauthorlib/tests/bench_generate"
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" >/dev/null # the driver, the tools and the bundle's resources
bundle=$(realpath "$build/Palodrem.app")
template="$bundle/Contents/Resources/MenuTpl/menus/02_sunset.menu"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "making three 60 s 1280x720 H.264 clips with sound..."
for n in 1 2 3; do
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=size=1280x720:rate=25" -f lavfi -i "sine=frequency=$((220 * n)):sample_rate=48000" \
    -t 60 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$work/clip$n.mp4"
done
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i anullsrc=r=48000:cl=stereo -t 30 \
  -c:a ac3 -b:a 128k "$work/silence.ac3"

now() { LC_ALL=C date +%s.%N; }

start=$(now)
"$driver" --bundle "$bundle" --quality medium --menu "$template" --title "Benchmark" \
  --work "$work/tmp" --dvd "$work/dvd" --silence "$work/silence.ac3" \
  "$work/clip1.mp4" "$work/clip2.mp4" "$work/clip3.mp4" >"$work/generate.log" 2>&1 || {
  tail -n 30 "$work/generate.log"
  echo "the generation failed" >&2
  exit 1
}
generate_seconds=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')

start=$(now)
for n in 1 2 3; do
  ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/clip$n.mp4" -target pal-dvd "$work/plain$n.mpg"
done
ffmpeg_seconds=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')

LC_ALL=C awk -v g="$generate_seconds" -v f="$ffmpeg_seconds" 'BEGIN {
  printf "whole generation:                 %7.2f s\n", g
  printf "3 x ffmpeg -target pal-dvd:       %7.2f s\n", f
  printf "ratio:                            %7.3f (goal <= 1.15)\n", g / f
}'
