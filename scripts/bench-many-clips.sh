#!/usr/bin/env bash
# Times two whole generations of many short titles with a menu against plain
# "ffmpeg -target pal-dvd" conversions of the same clips, one after another, and prints the
# ratios: twenty 10 s 1920x1080 clips (goal: at or below 0.5) and 99 two-second 640x480 clips
# (goal: at or below 1.0). The generation's time includes opening the clips as titles. Not a test:
# run it by hand on a quiet machine.
#   scripts/bench-many-clips.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
driver="$build/dvdauthorlib/tests/bench_generate"
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --target bench_generate ctt dvdmaker dvdmux dvdencoder dvdcompress dvdburner \
  extractpic resources menu_templates >/dev/null # the driver, the tools and the bundle's resources
bundle=$(realpath "$build/Palodrem.app")
template="$bundle/Contents/Resources/MenuTpl/menus/02_sunset.menu"
[ -f "$template" ] || { echo "no menu template $template" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { LC_ALL=C date +%s.%N; }
since() { awk -v a="$(now)" -v b="$1" 'BEGIN { print a - b }'; }

ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i anullsrc=r=48000:cl=stereo -t 30 \
  -c:a ac3 -b:a 128k "$work/silence.ac3"

# make_clips SET COUNT SECONDS SIZE: H.264 clips with sound, each a different tone.
make_clips() {
  mkdir -p "$work/$1"
  for ((n = 1; n <= $2; n++)); do
    ffmpeg -hide_banner -loglevel error -nostdin -y \
      -f lavfi -i "testsrc2=size=$4:rate=25" -f lavfi -i "sine=frequency=$((200 + 7 * n)):sample_rate=48000" \
      -t "$3" -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k \
      "$work/$1/clip$(printf %03d "$n").mp4"
  done
}

# measure SET: prints the generation's and the plain conversions' seconds.
measure() {
  local clips=("$work/$1"/clip*.mp4) start generate plain
  start=$(now)
  "$driver" --bundle "$bundle" --quality medium --menu "$template" --title "Benchmark" \
    --work "$work/$1-tmp" --dvd "$work/$1-dvd" --silence "$work/silence.ac3" "${clips[@]}" \
    >"$work/$1.log" 2>&1 || {
    tail -n 30 "$work/$1.log" >&2
    echo "the generation of $1 failed" >&2
    exit 1
  }
  generate=$(since "$start")
  grep -q "Creating menu page" "$work/$1.log" || { echo "the generation of $1 made no menu" >&2; exit 1; }
  start=$(now)
  for clip in "${clips[@]}"; do
    ffmpeg -hide_banner -loglevel error -nostdin -y -i "$clip" -target pal-dvd "$work/plain.mpg"
  done
  plain=$(since "$start")
  rm -rf "$work/$1-tmp" "$work/$1-dvd" "$work/plain.mpg"
  echo "$generate $plain"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "making twenty 10 s 1920x1080 and 99 two-second 640x480 H.264 clips with sound..."
make_clips hd 20 10 1920x1080
make_clips small 99 2 640x480
measure hd >"$work/hd.times"
measure small >"$work/small.times"
read -r hd_generate hd_plain <"$work/hd.times"
read -r small_generate small_plain <"$work/small.times"

LC_ALL=C awk -v hg="$hd_generate" -v hp="$hd_plain" -v sg="$small_generate" -v sp="$small_plain" \
  -v before="$load_before" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -v cores="$(nproc)" 'BEGIN {
  printf "20 x 10 s 1920x1080, whole generation:   %7.2f s\n", hg
  printf "20 x ffmpeg -target pal-dvd:             %7.2f s\n", hp
  printf "ratio:                                   %7.3f (goal <= 0.5)\n", hg / hp
  printf "99 x 2 s 640x480, whole generation:      %7.2f s\n", sg
  printf "99 x ffmpeg -target pal-dvd:             %7.2f s\n", sp
  printf "ratio:                                   %7.3f (goal <= 1.0)\n", sg / sp
  printf "load average before: %s, afterwards: %s (%d cores)\n", before, load, cores
}'
