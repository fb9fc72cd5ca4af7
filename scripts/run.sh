#!/usr/bin/env bash
# Builds the bundle (the program, its tool programs and data; no tests) and starts the
# application from it. The build folder is configured the first time (or for CMAKE_ARGS) only.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
. scripts/configure.sh
cmake --build "$build" --target bundle -j"$(nproc)"
exec "$build/Palodrem.app/Contents/MacOS/Palodrem"
