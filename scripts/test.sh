#!/usr/bin/env bash
# Builds everything and runs every test (tests that need a display get a virtual one). The build
# folder is configured the first time (or for CMAKE_ARGS) only.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
. scripts/configure.sh
cmake --build "$build" -j"$(nproc)"
xvfb-run -a ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
