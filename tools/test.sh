#!/usr/bin/env bash
# Set-up, build with AddressSanitizer and UndefinedBehaviorSanitizer, and run every test.
#
#   tools/test.sh [ctest arguments] [-- test program arguments]
#
# The arguments before "--" go to ctest, except -R and -E (--tests-regex, --exclude-regex), which
# choose tests by their own names (Suite.Name, as GoogleTest names them) and the other CTest tests
# by theirs. Each test program runs its tests in a few processes (tests/support/run_tests.sh),
# which CTest runs side by side; a failed test is named with its output. The arguments after
# "--" go to every test program, e.g.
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

regex=""
exclude=""
# The benchmarks and the fuzz targets' seeds (label "extras") are tools/test_extras.sh's.
label_exclude="extras"
ctest_args=()
program_args=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    program_args=("$@")
    break
  fi
  case "$1" in
    -R | --tests-regex) regex=$2; shift ;;
    -E | --exclude-regex) exclude=$2; shift ;;
    -LE | --label-exclude) label_exclude="$label_exclude|$2"; shift ;;
    *) ctest_args+=("$1") ;;
  esac
  shift
done

ctest_args+=(-LE "$label_exclude")

# Any sanitizer report fails the run. Each thread's frames live on a fake stack, so that a local
# used after its function returned is caught; that stack is kept at its smallest (64 KiB for each
# size of frame, where the default goes up to 1 MiB): every thread of the tests and of the
# programs they start touches its own afresh, page by page (a quarter of the page faults of a
# short run of play_headless, a fifth of its time).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:max_uar_stack_size_log=16"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export TW_TEST_REGEX="$regex" TW_TEST_EXCLUDE="$exclude" TW_TEST_ARGS="${program_args[*]}"
results=$PWD/$build/Testing/cases
rm -rf "$results"
mkdir -p "$results"
export TW_TEST_RESULTS=$results

# With a choice of names, the CTest tests to run: a share of a program where one of the chosen
# tests falls to it (the runner divides the chosen ones among the shares), any other test by its
# own name.
if [ -n "$regex$exclude" ]; then
  declare -A share_list=() share_index=()
  while read -r test list share shares; do
    share_list[$test]=$list
    share_index[$test]=$share
  done <"$build/tests/shares.txt"
  chosen=()
  while read -r test; do
    if [ -n "${share_list[$test]:-}" ]; then
      count=$({ grep -E -- "${regex:-.}" "${share_list[$test]}" || true; } |
        { grep -v -E -- "${exclude:-^$}" || true; } | wc -l)
      [ "${share_index[$test]}" -le "$count" ] || continue
    else
      grep -q -E -- "${regex:-.}" <<<"$test" || continue
      if [ -n "$exclude" ] && grep -q -E -- "$exclude" <<<"$test"; then continue; fi
    fi
    chosen+=("$(sed 's/[][\\.^$*+?(){}|]/\\&/g' <<<"$test")")
  done < <(ctest --test-dir "$build" -N "${ctest_args[@]}" | sed -n 's/^ *Test *#[0-9]*: //p')
  if [ ${#chosen[@]} -eq 0 ]; then
    echo "No test matches."
    exit 1
  fi
  ctest_args+=(-R "^($(IFS='|'; echo "${chosen[*]}"))\$")
fi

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

# The count of the tests themselves: each program's tests, and the CTest tests run whole.
declare -A is_share=()
while read -r test _; do is_share[$test]=1; done <"$build/tests/shares.txt"
passed=$(cat "$results"/test_* 2>/dev/null | grep -c '^passed ' || true)
failed=$(cat "$results"/test_* 2>/dev/null | grep -c '^failed ' || true)
while read -r test outcome; do
  [ -z "${is_share[$test]:-}" ] || continue
  if [ "$outcome" = Passed ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done < <(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) [ .]*\**\([A-Za-z]*\).*/\1 \2/p' "$results/ctest.log")
if [ "$failed" != 0 ]; then
  echo "Failed:"
  cat "$results"/test_* 2>/dev/null | sed -n 's/^failed [0-9]* /  /p' | sort -u
fi
echo "tests: $passed passed, $failed failed"
exit "$status"
