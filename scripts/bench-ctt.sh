#!/usr/bin/env bash
# Times the converter against plain "ffmpeg -target ntsc-dvd" on the same 60 s 1280x720 H.264
# clip and prints the ratios of wall and CPU time (goals: at or below 0.35 and 1.25). Not a test:
# run it by hand on a quiet machine.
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

# Wall, user and system seconds of a command, its output thrown away.
export LC_NUMERIC=C
TIMEFORMAT='%R %U %S'
timed() { { time "$@" >/dev/null 2>"$work/err"; } 2>&1; }

# The converter as the engine runs it for an NTSC 16:9 title at Medium quality.
read -r ctt_wall ctt_user ctt_sys < <(timed "$ctt" -y -i "$work/clip.mp4" -f mpeg1video -vcodec mpeg2video \
  -b 6291456 -r 29.9 -s 720x480 -aspect 16:9 -qmin 1 -qmax 31 -qscale 3 "$work/t.vob.m2v" \
  -f ac3 -ac 2 -r 29.9 -ar 48000 -ab 128k "$work/t.vob.ac3" -@)
read -r ffmpeg_wall ffmpeg_user ffmpeg_sys < <(timed ffmpeg -hide_banner -loglevel error -nostdin -y \
  -i "$work/clip.mp4" -target ntsc-dvd "$work/plain.mpg")

[ -s "$work/t.vob.m2v" ] && [ -s "$work/plain.mpg" ] || { cat "$work/err" >&2; exit 1; }
LC_ALL=C awk -v cw="$ctt_wall" -v cu="$ctt_user" -v cs="$ctt_sys" \
  -v fw="$ffmpeg_wall" -v fu="$ffmpeg_user" -v fs="$ffmpeg_sys" 'BEGIN {
  cc = cu + cs; fc = fu + fs
  printf "ctt:                     %6.2f s, %6.2f CPU s\n", cw, cc
  printf "ffmpeg -target ntsc-dvd: %6.2f s, %6.2f CPU s\n", fw, fc
  printf "ratio:                   %6.3f (goal <= 0.35), CPU %5.3f (goal <= 1.25)\n", cw / fw, cc / fc
}'
