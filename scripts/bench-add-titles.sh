#!/usr/bin/env bash
# Adds 99 short clips as titles of the main window, as the add commands do, on a virtual display,
# and prints the time of the whole add (goal: < 10 s) and the longest time the window's event loop
# did not run meanwhile (the window repaints between the rows). Not a test: run it by hand on a
# quiet machine.
#   scripts/bench-add-titles.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
cmake --build "$build" --target add_titles_bench Palodrem extractpic >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clips=99
echo "making $clips clips of 3 s, 640x480 MPEG-4..."
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=640x480:rate=25 -t 3 \
  -c:v mpeg4 -q:v 5 "$work/clip.avi"
for i in $(seq -w 1 "$clips"); do cp "$work/clip.avi" "$work/title$i.avi"; done
rm "$work/clip.avi"

export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1
xvfb-run -a "$build/app/add_titles_bench" "$PWD/$build/Palodrem.app/Contents/MacOS/Palodrem" "$work"/title*.avi
