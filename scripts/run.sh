#!/usr/bin/env bash
# Builds the bundle and starts the application from it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"
app="$build/Palodrem.app/Contents/MacOS/Palodrem"
if [ ! -x "$app" ]; then
  echo "The application window does not exist yet: the build makes the engine, the tool programs and their tests only."
  exit 0
fi
exec "$app"
