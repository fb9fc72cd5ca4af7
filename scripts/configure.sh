# Sourced by run.sh and test.sh with $build set: configures the build folder only when it has no
# configuration yet or CMAKE_ARGS asks for another. Otherwise the build itself runs cmake again
# when a CMakeLists.txt has changed.
if [[ -n "${CMAKE_ARGS:-}" || ! -f "$build/CMakeCache.txt" || ! -f "$build/build.ninja" ]]; then
  cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-}
fi
