#!/usr/bin/env bash
# Makes several kinds of footage (generated, with sound), opens each as a title and converts it at
# High, Medium and Low through the titles step with the real tools, and prints the size estimate,
# the bytes of the title's VOB and their ratio (aim: 0.8 to 1.25, never outside 0.67 to 1.5), for
# each way a disc frames them: Letterbox into a 4:3 PAL frame, Pan and Scan and Full Screen of the
# wide kinds, Letterbox of the narrow kinds into a 16:9 frame, NTSC, titles of uneven scenes (50 s
# still then 10 s detailed, and the reverse; 60 s still then 30 s of grain, and the reverse; 30 s
# of full-frame noise then a still minute), a 12-minute title of alternating scenes, short titles
# of 5 to 19 s (still then detailed, key frames only at the start, and the reverse) through NTSC
# 16:9, and kept ranges of a still, a detailed and a mixed part. Not a timed test: run it by hand.
#   scripts/bench-estimate.sh [build-dir [other-build-dir]] [--uneven]
# --uneven: the uneven, short and kept titles only; other-build-dir: that build's estimate of the
# same titles too (its bench_estimate --estimate-only), in the last two columns.
set -euo pipefail
cd "$(dirname "$0")/.."
uneven_only=0
args=()
for arg in "$@"; do [[ $arg == --uneven ]] && uneven_only=1 || args+=("$arg"); done
build=${args[0]:-${BUILD_DIR:-build}}
other=${args[1]:-}
cmake --build "$build" --target bench_estimate ctt dvdmaker extractpic >/dev/null
# The other build is taken as it stands (another checkout's, built there).
if [[ -n $other && ! -x $other/dvdauthorlib/tests/bench_estimate ]]; then echo "no bench_estimate in $other" >&2; exit 1; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"

# A still picture and detailed moving pictures at 1280x720, for the titles of uneven scenes.
still="testsrc2=size=1280x720:rate=25,trim=end_frame=1,loop=-1:1,setpts=N/25/TB"
detailed="testsrc2=size=1280x720:rate=25,noise=alls=8:allf=t"
grain="testsrc2=size=1280x720:rate=25,noise=alls=30:allf=t"
noise="color=c=gray:size=1280x720:rate=25,noise=alls=100:allf=t"
# Two scenes one after the other: first, its seconds, second, its seconds.
two() { echo "$1,trim=duration=$2[a];$3,trim=duration=$4,setpts=PTS-STARTPTS[b];[a][b]concat=n=2"; }
# name, seconds and lavfi picture source, each the same every run (lavfi's gradients source is
# not, and life is seeded); every kind gets a 440 Hz tone.
kinds=(
  "still-720p          20 testsrc2=size=1280x720:rate=30,trim=end_frame=1,loop=-1:1,setpts=N/30/TB[bg];color=c=red:size=64x64:rate=30[box];[bg][box]overlay=x='200+100*sin(t)':y=300"
  "pattern-480         20 testsrc=size=640x480:rate=25"
  "plain-480           20 nullsrc=size=640x480:rate=30,format=yuv420p,geq=lum='40+150*(X+Y+8*T)/(W+H)':cb='128+50*X/W':cr='170-60*Y/H'"
  "zoom-576            20 mandelbrot=size=720x576:rate=25"
  "moving-1080p        20 testsrc2=size=1920x1080:rate=25"
  "grain-720p          20 testsrc2=size=1280x720:rate=25,noise=alls=8:allf=t"
  "game-of-life-480    20 life=size=640x480:rate=25:mold=10:ratio=0.3:seed=7:death_color=#C83232:life_color=#00ff00"
  "pan-1080p           20 smptehdbars=size=1920x1080:rate=25,scroll=horizontal=0.002"
  "still-then-detailed 60 $still,trim=duration=50[a];$detailed,trim=duration=10,setpts=PTS-STARTPTS[b];[a][b]concat=n=2"
  "detailed-then-still 60 $detailed,trim=duration=10[a];$still,trim=duration=50,setpts=PTS-STARTPTS[b];[a][b]concat=n=2"
  "alternating-scenes  60 $still,trim=duration=30[a];$detailed,trim=duration=30,setpts=PTS-STARTPTS[b];[a][b]concat=n=2"
  "still60-grain30     90 $(two "$still" 60 "$grain" 30)"
  "grain30-still60     90 $(two "$grain" 30 "$still" 60)"
  "noise30-still60     90 $(two "$noise" 30 "$still" 60)"
  "still12-grain6      18 $(two "$still" 12 "$grain" 6)"
  "still7-grain3       10 $(two "$still" 7 "$grain" 3)"
  "still13-grain6      19 $(two "$still" 13 "$grain" 6)"
  "still12-mild6       18 $(two "$still" 12 "testsrc2=size=1280x720:rate=25" 6)"
  "still3-grain2        5 $(two "$still" 3 "$grain" 2)"
  "grain6-still12      18 $(two "$grain" 6 "$still" 12)"
)
all=(still-720p pattern-480 plain-480 zoom-576 moving-1080p grain-720p game-of-life-480 pan-1080p)
echo "making clips..."
for kind in "${kinds[@]}"; do
  read -r name seconds graph <<<"$kind"
  if ((uneven_only)) && [[ " ${all[*]} " == *" $name "* ]]; then continue; fi
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "$graph" \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t "$seconds" -c:v libx264 -preset veryfast -crf 18 \
    -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$work/src/$name.mp4"
done
# The alternating scenes' minute twelve times over: 12 minutes.
ffmpeg -hide_banner -loglevel error -nostdin -y -stream_loop 11 -i "$work/src/alternating-scenes.mp4" \
  -c copy "$work/src/alternating-12min.mp4"
rm "$work/src/alternating-scenes.mp4"

src() { for name in "$@"; do echo "$work/src/$name.mp4"; done; }
wide=(still-720p moving-1080p grain-720p pan-1080p)
narrow=(pattern-480 plain-480 zoom-576 game-of-life-480)

printf "%-22s %-24s %-7s %12s %12s %6s" "framing" "source" "quality" "estimate" "written" "ratio"
if [[ -n $other ]]; then printf " %12s %6s" "other's" "ratio"; fi
echo
run() { # label, options..., --, sources...
  local label=$1 options=()
  shift
  while [[ $1 != -- ]]; do options+=("$1"); shift; done
  shift
  mapfile -t files < <(src "$@")
  rm -rf "$work/run"
  local status=0
  "$build/dvdauthorlib/tests/bench_estimate" --work "$work/run" --label "$label" "${options[@]}" "${files[@]}" \
    >"$work/out" 2>"$work/err" || status=$?
  if [[ -n $other ]]; then
    "$other/dvdauthorlib/tests/bench_estimate" --work "$work/other" --estimate-only "${options[@]}" "${files[@]}" \
      2>/dev/null | awk '{print $4}' >"$work/others"
    paste -d' ' "$work/out" "$work/others" |
      awk '{o = $NF; w = $(NF - 2); line = $0; sub(/ +[0-9]+$/, "", line); printf "%s %12d %6.2f\n", line, o, (o > 0 ? w / o : 0)}'
  else
    cat "$work/out"
  fi
  # A title the converter failed on is listed with nothing written; the converter said why.
  if ((status == 2)); then grep -h "could not be converted" -A1 "$work/err" >&2 || true; fi
  if ((status != 0 && status != 2)); then cat "$work/err" >&2; exit 1; fi
}
if ((!uneven_only)); then
  run "PAL 4:3 Letterbox" -- "${all[@]}"
  run "PAL 4:3 Pan and Scan" --zoom panscan -- "${wide[@]}"
  run "PAL 4:3 Full Screen" --zoom fullscreen -- "${wide[@]}"
  run "PAL 16:9 Letterbox" --wide -- "${narrow[@]}"
  run "NTSC 4:3 Letterbox" --ntsc -- "${all[@]}"
fi
run "PAL 4:3 uneven" -- still-then-detailed detailed-then-still alternating-12min still60-grain30 \
  grain30-still60 noise30-still60
run "PAL 16:9 FS uneven" --wide --zoom fullscreen -- still60-grain30 grain30-still60
short=(still12-grain6 still7-grain3 still13-grain6 still12-mild6 still3-grain2 grain6-still12)
run "NTSC 16:9 short" --ntsc --wide -- "${short[@]}"
run "PAL 4:3 short" -- "${short[@]}"
run "PAL 4:3 kept 10-50 still" --range 10-50 -- still60-grain30
run "PAL 4:3 kept 65-85 grain" --range 65-85 -- still60-grain30
run "PAL 4:3 kept 50-70 both" --range 50-70 -- still60-grain30
run "NTSC 4:3 kept 2-10 still" --ntsc --range 2-10 -- still12-grain6
run "NTSC 4:3 kept 12-18 grain" --ntsc --range 12-18 -- still12-grain6
