#!/usr/bin/env bash
# Start-up benchmark: the time from exec of the program to the first paint of its main window,
# under a virtual display, against `true` started the same way (median of RUNS starts). Goal: < 0.3 s.
# Then the time from a SIGTERM to the end of a program whose window is up (median). Goal: < 1 s.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
runs=${RUNS:-7}
cmake --build "$build" --target Palodrem >/dev/null
app="$PWD/$build/Palodrem.app/Contents/MacOS/Palodrem"
RUNS=$runs APP="$app" xvfb-run -a python3 - <<'PY'
import os, shutil, signal, statistics, subprocess, tempfile, time

runs = int(os.environ["RUNS"])
# A runtime folder of its own: a copy of the program the user runs does not count as the first.
runtime = tempfile.mkdtemp(prefix="palodrem-bench-")
env = dict(os.environ, PALODREM_EXIT_AFTER_FIRST_PAINT="1", NO_AT_BRIDGE="1", XDG_RUNTIME_DIR=runtime)

def first_paint():
    start = time.monotonic()
    out = subprocess.run([os.environ["APP"]], env=env, capture_output=True, text=True, check=True).stdout
    stamp = next(line for line in out.splitlines() if line.startswith("first-paint "))
    return float(stamp.split()[1]) - start

def true_exit():
    start = time.monotonic()
    subprocess.run(["true"], env=env, check=True)
    return time.monotonic() - start

def quit_on_signal():
    running = dict(env)
    del running["PALODREM_EXIT_AFTER_FIRST_PAINT"]
    socket = os.path.join(runtime, "palodrem", "instance.sock")
    app = subprocess.Popen([os.environ["APP"]], env=running, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    while not os.path.exists(socket):  # the window is up once it listens
        time.sleep(0.01)
    time.sleep(1)  # the start's drive scan over
    start = time.monotonic()
    app.send_signal(signal.SIGTERM)
    app.wait()
    return time.monotonic() - start

first_paint()  # warm the file cache
paint = statistics.median(first_paint() for _ in range(runs))
base = statistics.median(true_exit() for _ in range(runs))
quit = statistics.median(quit_on_signal() for _ in range(runs))
shutil.rmtree(runtime, ignore_errors=True)
print(f"exec to first paint: {paint:.3f} s (median of {runs}); true: {base:.3f} s; goal < 0.3 s")
print(f"SIGTERM to the end: {quit:.3f} s (median of {runs}); goal < 1 s")
PY
