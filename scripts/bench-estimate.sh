#!/usr/bin/env bash
# Makes several kinds of footage (generated, 20 s each, with sound), opens each as a title and
# converts it at High, Medium and Low through the titles step with the real tools, and prints the
# size estimate, the bytes of the title's VOB and their ratio (aim: 0.8 to 1.25, never outside
# 0.67 to 1.5). Not a timed test: run it by hand.
#   scripts/bench-estimate.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
cmake --build "$build" --target bench_estimate ctt dvdmaker extractpic >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"

# name and lavfi picture source, each the same every run (lavfi's gradients source is not, and
# life is seeded); every kind gets a 440 Hz tone.
kinds=(
  "still-720p          testsrc2=size=1280x720:rate=30,trim=end_frame=1,loop=-1:1,setpts=N/30/TB[bg];color=c=red:size=64x64:rate=30[box];[bg][box]overlay=x='200+100*sin(t)':y=300"
  "pattern-480         testsrc=size=640x480:rate=25"
  "plain-480           nullsrc=size=640x480:rate=30,format=yuv420p,geq=lum='40+150*(X+Y+8*T)/(W+H)':cb='128+50*X/W':cr='170-60*Y/H'"
  "zoom-576            mandelbrot=size=720x576:rate=25"
  "moving-1080p        testsrc2=size=1920x1080:rate=25"
  "grain-720p          testsrc2=size=1280x720:rate=25,noise=alls=8:allf=t"
  "game-of-life-480    life=size=640x480:rate=25:mold=10:ratio=0.3:seed=7:death_color=#C83232:life_color=#00ff00"
  "pan-1080p           smptehdbars=size=1920x1080:rate=25,scroll=horizontal=0.002"
)
echo "making ${#kinds[@]} clips of 20 s..."
sources=()
for kind in "${kinds[@]}"; do
  read -r name graph <<<"$kind"
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "$graph" \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 -c:v libx264 -preset veryfast -crf 18 \
    -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$work/src/$name.mp4"
  sources+=("$work/src/$name.mp4")
done

"$build/dvdauthorlib/tests/bench_estimate" --work "$work/run" "${sources[@]}" 2>"$work/err" ||
  { cat "$work/err" >&2; exit 1; }
