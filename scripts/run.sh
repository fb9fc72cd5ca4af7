#!/usr/bin/env bash
# Builds the bundle (the program, its tool programs and data; no tests) and starts the
# application from it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-}
cmake --build "$build" --target bundle -j"$(nproc)"
exec "$build/Palodrem.app/Contents/MacOS/Palodrem"
