#!/usr/bin/env bash
# Times the converter against plain "ffmpeg -target ntsc-dvd" (or pal-dvd) on the same clips and
# prints the ratios of wall and CPU time (goals for the progressive clip: at or below 0.35 and
# 1.25). The clips: 60 s of 1280x720 H.264 (progressive), and 30 s of a TV recording, 1080i50
# H.264 in MPEG-TS, converted for PAL (every field kept) and for NTSC (its fields converted to
# 59.94 a second). With a second build folder, the converter built there (the code before a
# change, say) is timed too, in the same run. Not a test: run it by hand on a quiet machine.
#   scripts/bench-ctt.sh [build-dir [other-build-dir]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
other=${2:-}
ctt="$build/Palodrem.app/Contents/MacOS/ctt"
if [ ! -x "$ctt" ]; then
  cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-} >/dev/null
  cmake --build "$build" --target ctt
fi
other_ctt=""
if [ -n "$other" ]; then
  other_ctt="$other/Palodrem.app/Contents/MacOS/ctt"
  [ -x "$other_ctt" ] || { echo "no converter in $other" >&2; exit 1; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "making a 60 s 1280x720 H.264 clip with sound..."
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i testsrc2=size=1280x720:rate=30000/1001 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 60 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$work/clip.mp4"
echo "making a 30 s 1080i50 H.264 transport stream with sound..."
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i testsrc2=size=1920x1080:rate=50 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 30 -vf interlace=scan=tff -c:v libx264 -preset veryfast -flags +ildct+ilme -pix_fmt yuv420p \
  -c:a aac -b:a 128k -f mpegts "$work/tv.ts"

# Wall, user and system seconds of a command, its output thrown away.
export LC_NUMERIC=C
TIMEFORMAT='%R %U %S'
timed() { { time "$@" >/dev/null 2>"$work/err"; } 2>&1; }

# One line: NAME, then wall and CPU seconds of the command and their ratios to the reference's.
report() {
  local name=$1 ref_wall=$2 ref_cpu=$3
  shift 3
  local wall user sys
  read -r wall user sys < <(timed "$@")
  [ -s "$work/t.vob.m2v" ] || { cat "$work/err" >&2; exit 1; }
  rm -f "$work/t.vob.m2v" "$work/t.vob.ac3"
  LC_ALL=C awk -v n="$name" -v w="$wall" -v c="$(echo "$user + $sys" | bc)" -v rw="$ref_wall" -v rc="$ref_cpu" \
    'BEGIN { printf "%-34s %7.2f s, %7.2f CPU s; ratio %6.3f, CPU %5.3f\n", n, w, c, w / rw, c / rc }'
}

# The converter as the engine runs it for a 16:9 title at Medium quality.
convert() {
  local converter=$1 input=$2 rate=$3 size=$4
  "$converter" -y -i "$input" -f mpeg1video -vcodec mpeg2video -b 6291456 -r "$rate" -s "$size" -aspect 16:9 \
    -qmin 1 -qmax 31 -qscale 3 "$work/t.vob.m2v" -f ac3 -ac 2 -r "$rate" -ar 48000 -ab 128k "$work/t.vob.ac3" -@
}

bench() {
  local label=$1 input=$2 target=$3 rate=$4 size=$5
  local wall user sys
  read -r wall user sys < <(timed ffmpeg -hide_banner -loglevel error -nostdin -y -i "$input" -target "$target" \
    "$work/plain.mpg")
  [ -s "$work/plain.mpg" ] || { cat "$work/err" >&2; exit 1; }
  local cpu
  cpu=$(echo "$user + $sys" | bc)
  printf "%-34s %7.2f s, %7.2f CPU s\n" "$label: ffmpeg -target $target" "$wall" "$cpu"
  report "$label: ctt" "$wall" "$cpu" convert "$ctt" "$input" "$rate" "$size"
  if [ -n "$other_ctt" ]; then
    report "$label: ctt of $other" "$wall" "$cpu" convert "$other_ctt" "$input" "$rate" "$size"
  fi
}

bench "720p30 progressive to NTSC" "$work/clip.mp4" ntsc-dvd 29.9 720x480
bench "1080i50 to PAL" "$work/tv.ts" pal-dvd 25 720x576
bench "1080i50 to NTSC" "$work/tv.ts" ntsc-dvd 29.9 720x480
echo "goals for the progressive clip: ratio <= 0.35, CPU <= 1.25"
