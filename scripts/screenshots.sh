#!/usr/bin/env bash
# Builds, then starts each window on a virtual display and saves a PNG of it in
# build/screenshots/ (the tests whose suite name begins with "Screenshot"): the main window, the
# title list, the dialogs and the message boxes, English and Japanese, and the menu of a disc made
# with two phone clips (decoded from the disc by ffmpeg). The virtual display has no window
# manager, so the pictures show the windows without their title bars. JOBS=N builds with N jobs
# (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-}
cmake --build "$build" -j"${JOBS:-$(nproc)}"
out="$PWD/$build/screenshots"
rm -rf "$out"
mkdir -p "$out"
PALODREM_SCREENSHOT_DIR="$out" xvfb-run -a ctest --test-dir "$build" -R '(^|/)Screenshot' --output-on-failure
ls -1 "$out"
