#!/usr/bin/env bash
# The optimised build of tools/play.sh, in build/release (configured on first use), of the
# targets given:
#   tools/build_release.sh TARGET...
# Each file of the program is compiled by itself there. tools/play.sh builds the player with it,
# and tools/test_extras.sh builds it so that CI finds a file that does not compile alone (the
# sanitizer build compiles a library's files several at a time).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache, when present, keys the compiled objects by paths relative to the checkout, so that
# another checkout of the same tree (CI's clean one) finds them too.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build=build/release
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF -DTW_BENCH=OFF
fi
cmake --build "$build" --target "$@" --parallel "$(nproc)"
