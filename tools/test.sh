#!/usr/bin/env bash
# Set-up, build with AddressSanitizer and UndefinedBehaviorSanitizer, and run every test.
#
#   tools/test.sh [ctest arguments] [-- test program arguments]
#
# The arguments before "--" go to ctest. Without -R or -E (--tests-regex, --exclude-regex) each
# test program runs its tests in a few processes, its shares (tests/support/runner), which CTest
# runs side by side; with them CTest runs each test whose name matches (Suite.Name, as GoogleTest
# names it, or another CTest test's own) in a process of its own, as `ctest -R` in build/test
# does. A failed test is named with its output. The arguments after "--" go to every test
# program, e.g.
#   tools/test.sh -- --gtest_shuffle --gtest_repeat=3
# runs each program's tests three times in a new order each time, so that tests that leave
# state behind or depend on the order show up.
#
# The benchmarks and the fuzz targets' seed replays are built and run by tools/test_extras.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup_debian.sh
# ccache, when present, keys the compiled objects by paths relative to the checkout, so that
# another checkout of the same tree (CI's clean one) finds them too.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

build=build/test
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^TW_BENCH:BOOL=ON$' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON -DTW_BENCH=ON
fi
# The test programs and what they run; the developers' tools are left to a full build.
cmake --build "$build" --parallel "$(nproc)" --target test_programs

# The benchmarks and the fuzz targets' seeds (label "extras") are tools/test_extras.sh's.
label_exclude="extras"
ctest_args=()
program_args=()
chosen=""
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    program_args=("$@")
    break
  fi
  case "$1" in
    -R | --tests-regex | -E | --exclude-regex) chosen=1; ctest_args+=("$1" "$2"); shift ;;
    -LE | --label-exclude) label_exclude="$label_exclude|$2"; shift ;;
    *) ctest_args+=("$1") ;;
  esac
  shift
done
ctest_args+=(-LE "$label_exclude")
# The whole suite in shares; a choice by name, each chosen test alone.
if [ -z "$chosen" ]; then export TW_TEST_SHARES=1; fi

# Any sanitizer report fails the run. Each thread's frames live on a fake stack, so that a local
# used after its function returned is caught; that stack is kept at its smallest (64 KiB for each
# size of frame, where the default goes up to 1 MiB): every thread of the tests and of the
# programs they start touches its own afresh, page by page (a quarter of the page faults of a
# short run of play_headless, a fifth of its time).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:max_uar_stack_size_log=16"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export TW_TEST_ARGS="${program_args[*]}"
results=$PWD/$build/Testing/cases
rm -rf "$results"
mkdir -p "$results"
export TW_TEST_RESULTS=$results

# Three tests more than there are processors, of which at most one more than there are
# processors play in real time (the window tests, which take a "real_time" slot each): those spend
# most of their time waiting for the player's frames, and their waits stretch with the machine's
# load, so a test that computes all the time runs beside them, and another beside the tests that
# wait for a program they started.
processors=$(nproc)
resources=$PWD/$build/Testing/resources.json
printf '{"version": {"major": 1, "minor": 0}, "local": [{"real_time": [{"id": "0", "slots": %d}]}]}\n' \
  "$((processors + 1))" >"$resources"
status=0
ctest --test-dir "$build" --output-on-failure --parallel "$((processors + 3))" --resource-spec-file "$resources" \
  "${ctest_args[@]}" | tee "$results/ctest.log" || status=$?

# The count of the tests themselves: those the runner ran (its results, a file for each share,
# PROGRAM.N, and one for the tests run alone, PROGRAM.each), and each other CTest test, whose name
# is neither a test's nor a share's.
declare -A ran=()
for file in "$results"/test_*; do
  [ -f "$file" ] || continue
  name=${file##*/}
  ran[$name]=1
  ran[${name%.*}]=1
  while read -r _ _ name; do ran[$name]=1; done <"$file"
done
passed=$(cat "$results"/test_* 2>/dev/null | grep -c '^passed ' || true)
failed=$(cat "$results"/test_* 2>/dev/null | grep -c '^failed ' || true)
others=()
while read -r test outcome; do
  [ -z "${ran[$test]:-}" ] || continue
  if [ "$outcome" = Passed ]; then passed=$((passed + 1)); else failed=$((failed + 1)); others+=("  $test"); fi
done < <(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) [ .]*\**\([A-Za-z]*\).*/\1 \2/p' "$results/ctest.log")
if [ "$failed" != 0 ]; then
  echo "Failed:"
  { cat "$results"/test_* 2>/dev/null | sed -n 's/^failed [0-9]* /  /p'; [ ${#others[@]} -eq 0 ] || printf '%s\n' "${others[@]}"; } | sort -u
fi
if [ $((passed + failed)) -eq 0 ]; then
  echo "No test matches."
  exit 1
fi
echo "tests: $passed passed, $failed failed"
exit "$status"
