#!/usr/bin/env bash
# What the test command leaves out, in its tree (build/test, built by tools/test.sh): builds the
# benchmarks and the fuzz targets' seed replays, and runs each benchmark once for a moment and
# each fuzz target on its seeds (CTest's label "extras"), so that none stops building or running;
# and builds the optimised player in tools/play.sh's tree (build/release).
#
#   tools/test_extras.sh [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build=build/test
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "$build is not configured: run tools/test.sh first" >&2
  exit 1
fi
cmake --build "$build" --parallel "$(nproc)" --target extras
# The player as tools/play.sh builds it, each file of the program compiled by itself: the test
# build compiles a library's files several at a time, where a file that misses an include of
# its own still compiles.
tools/build_release.sh tessellwhirl
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" -L extras "$@"
