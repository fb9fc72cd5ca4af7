#!/usr/bin/env bash
# Builds everything and runs every test (tests that need a display get a virtual one).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"
xvfb-run -a ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
