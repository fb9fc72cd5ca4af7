#!/usr/bin/env bash
# The first start on a fresh clone, as scripts/run.sh does it: clones this checkout's last commit
# into a temporary folder, then times the configure, the build of the bundle (no compiler cache)
# and the start to the main window's first paint on a virtual display, with a home of its own.
# Not a test: run it by hand on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
git clone -q --no-hardlinks . "$work/src"
mkdir -m 700 "$work/home" "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1 CCACHE_DISABLE=1
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_CACHE_HOME XDG_DATA_HOME
build="$work/src/build"

now() { date +%s.%N; }
t0=$(now)
cmake -S "$work/src" -B "$build" -G Ninja >/dev/null
t1=$(now)
steps=$(ninja -C "$build" -n bundle | grep -c '^\[' || true)
cmake --build "$build" --target bundle -j"$(nproc)" >/dev/null
t2=$(now)
# The program prints the time of its first paint on the monotonic clock.
t2m=$(python3 -c 'import time; print(time.clock_gettime(time.CLOCK_MONOTONIC))')
paint=$(PALODREM_EXIT_AFTER_FIRST_PAINT=1 xvfb-run -a "$build/Palodrem.app/Contents/MacOS/Palodrem" |
  awk '/^first-paint /{print $2}')
python3 - "$t0" "$t1" "$t2" "$paint" "$steps" "$(nproc)" "$t2m" <<'PY'
import sys
t0, t1, t2, paint = map(float, sys.argv[1:5])
steps, cpus = sys.argv[5:7]
paint = t2 + (paint - float(sys.argv[7]))
print(f"configure {t1 - t0:.1f} s, build of the bundle {t2 - t1:.1f} s ({steps} steps, {cpus} CPUs), "
      f"start to the first paint {paint - t2:.1f} s; clone to window {paint - t0:.1f} s")
PY
