#!/usr/bin/env bash
# Runs a share of a GoogleTest program's tests in one process, as one CTest test, and names every
# test that fails with its own output. A process per test would pay the sanitizers' start and
# their leak check at the exit for each of them, more than most tests take.
#
#   run_tests.sh --list PROGRAM FILE
#       Writes the names of PROGRAM's tests to FILE, one a line (Suite.Name), in the program's
#       order; the build does it after each link.
#   run_tests.sh PROGRAM FILE SHARE SHARES LIMIT
#       Runs the tests named in FILE that fall to share SHARE of SHARES (every SHARES-th test from
#       the SHARE-th, counting from 1), each allowed LIMIT seconds.
#
# Environment:
#   TW_TEST_REGEX    only the tests whose names match this extended regular expression
#   TW_TEST_EXCLUDE  none of those whose names match this one
#   TW_TEST_ARGS     more arguments for the program, e.g. "--gtest_shuffle --gtest_repeat=3"
#   TW_TEST_RESULTS  a folder to which each test's outcome is added, a line each:
#                    "passed|failed MILLISECONDS NAME"
#
# A test that fails is shown with everything written from its start to its end. A test during
# which the program ends (a sanitizer's report, a crash, an exit) or that runs past LIMIT (its
# threads' stacks shown first, where gdb is installed) is named with what the program wrote
# from its start, and the tests it did not reach run in a new process. A report at the program's
# exit (a leak) names the tests whose code it shows; where it shows none, each test of that run
# runs again alone, and those that fail so are named.
set -uo pipefail

# The names of the tests in a program's listing (--gtest_list_tests): "Suite." lines, each
# followed by its tests indented by two spaces; comments (the parameter's value) after a "#".
# Disabled tests are left out; they do not run without --gtest_also_run_disabled_tests.
list_tests() {
  awk '
    /^[^ ]/ { suite = $0; sub(/ +#.*$/, "", suite); if (suite !~ /\.$/) suite = ""; next }
    /^  [^ ]/ && suite != "" {
      name = $0; sub(/^  /, "", name); sub(/ +#.*$/, "", name)
      if ((suite name) !~ /(^|[.\/])DISABLED_/) print suite name
    }'
}

if [ "${1:-}" = "--list" ]; then
  program=$2
  file=$3
  listing=$(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$program" --gtest_list_tests) || {
    echo "$program --gtest_list_tests failed" >&2
    exit 1
  }
  printf '%s\n' "$listing" | list_tests >"$file.new" && mv "$file.new" "$file"
  exit
fi

program=$1
file=$2
share=$3
shares=$4
limit=$5

if [ ! -x "$program" ] || [ ! -f "$file" ]; then
  echo "$program or its list of tests $file is missing: build it first" >&2
  exit 1
fi

# The tests that match the choice, then this share of them.
mapfile -t tests < <(grep -E -- "${TW_TEST_REGEX:-.}" "$file" |
  { if [ -n "${TW_TEST_EXCLUDE:-}" ]; then grep -v -E -- "$TW_TEST_EXCLUDE"; else cat; fi } |
  awk -v share="$share" -v shares="$shares" '(NR - 1) % shares == share - 1')
if [ ${#tests[@]} -eq 0 ]; then
  echo "No test of this share matches."
  exit 0
fi
read -r -a extra <<<"${TW_TEST_ARGS:-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A started=()   # every test that began, in any run
declare -A outcome=()   # passed or failed, by name
declare -A took=()      # milliseconds, by name
failures=0

# The start and end marks of each test in a run's output, a line each: "RUN LINE NAME",
# "OK|FAILED|SKIPPED LINE NAME" (the end marks carry the time in ms as a last field).
marks() {
  awk '
    /^\[ RUN      \] / { print "RUN", NR, $4; next }
    /^\[ +(OK|FAILED|SKIPPED) +\] / && / \([0-9]+ ms\)$/ {
      name = $4; sub(/,$/, "", name); ms = $(NF - 1); sub(/^\(/, "", ms)
      print $2, NR, name, ms
    }' "$1"
}

# What a run wrote from line FIRST to LAST (the end when LAST is empty).
lines() {
  sed -n "$2,${3:-\$}p" "$1"
}

# Runs the program on the named tests, with output to LOG, until it ends or one test runs past
# the limit (counted from the last start or end mark). Sets run_status, and hung=1 if it was
# stopped.
run() {
  local log=$1
  shift
  local filter
  filter=$(IFS=:; printf '%s' "$*")
  rm -f "$work/hung"
  # A session of its own, so that the processes it starts (the player, a display) go with it.
  setsid "$program" --gtest_filter="$filter" "${extra[@]}" >"$log" 2>&1 </dev/null &
  pid=$!
  watch "$pid" "$log" &
  local watcher=$!
  { wait "$pid"; } 2>/dev/null
  run_status=$?
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  pid=""
  hung=0
  if [ -f "$work/hung" ]; then hung=1; fi
}

# Stops the program PID when no test has begun or ended in its output LOG for longer than the
# limit, after adding its threads' stacks to LOG.
watch() {
  local pid=$1 log=$2 seen=-1 since=$SECONDS count
  while sleep 1; do
    count=$(grep -c -E '^\[ +(RUN|OK|FAILED|SKIPPED) +\] ' "$log")
    if [ "$count" != "$seen" ]; then
      seen=$count
      since=$SECONDS
    elif [ $((SECONDS - since)) -gt "$limit" ]; then
      touch "$work/hung"
      {
        echo
        echo "==== No end after $limit s; the threads' stacks:"
        if command -v gdb >/dev/null 2>&1; then
          timeout 120 gdb -p "$pid" -batch -ex 'thread apply all bt' 2>&1 | grep -E '^(#|Thread )'
        fi
      } >>"$log"
      kill -KILL -- "-$pid" 2>/dev/null
      return
    fi
  done
}

report() {
  failures=$((failures + 1))
  printf '\n---- %s\n' "$1"
}

# A stop of this script stops the program too (it runs in a session of its own).
pid=""
trap 'if [ -n "$pid" ]; then kill -KILL -- "-$pid" 2>/dev/null; fi; rm -rf "$work"; exit 1' INT TERM

remaining=("${tests[@]}")
round=0
while [ ${#remaining[@]} -gt 0 ]; do
  round=$((round + 1))
  log=$work/$round.log
  run "$log" "${remaining[@]}"
  current=""
  current_line=0
  last_line=0
  failed_here=0
  ran=()
  declare -A began_here=()
  while read -r mark line name ms; do
    if [ "$mark" = RUN ]; then
      current=$name
      current_line=$line
      if [ -z "${began_here[$name]:-}" ]; then
        began_here[$name]=1
        ran+=("$name")
      fi
      started[$name]=1
      continue
    fi
    current=""
    last_line=$line
    took[$name]=$(( ${took[$name]:-0} + ms ))
    if [ "$mark" = FAILED ]; then
      failed_here=1
      outcome[$name]=failed
      report "FAILED: $name"
      lines "$log" "$current_line" "$line"
    elif [ "${outcome[$name]:-}" != failed ]; then
      outcome[$name]=passed
    fi
  done < <(marks "$log")

  if [ -n "$current" ]; then
    # The program ended, or was stopped, during a test.
    outcome[$current]=failed
    if [ "$hung" = 1 ]; then
      report "FAILED: $current (ran past $limit s and was stopped)"
    else
      report "FAILED: $current (the program ended during it with status $run_status)"
    fi
    lines "$log" "$current_line"
  elif [ "$run_status" != 0 ] && { [ "$failed_here" = 0 ] ||
    lines "$log" "$((last_line + 1))" | grep -q -E '^==[0-9]+==ERROR|^SUMMARY: |: runtime error: '; }; then
    # Every test ended, yet the program failed without a failed test, or a sanitizer reported
    # after the last test: a report at its exit (a leak).
    tail_text=$(lines "$log" "$((last_line + 1))")
    named=()
    for name in "${ran[@]}"; do
      # The class GoogleTest makes of Suite.Name is Suite_Name_Test (a parameterised test's
      # prefix and index are not in it).
      class=${name#*/}
      class=${class%%/*}
      class=${class/./_}_Test
      if grep -q -E "[^A-Za-z0-9_]${class}(<[^>]*>)?::TestBody" <<<"$tail_text"; then
        named+=("$name")
      fi
    done
    if [ ${#named[@]} -eq 0 ] && [ ${#ran[@]} -gt 1 ]; then
      # Each test of the run alone, to find those that fail so.
      for name in "${ran[@]}"; do
        run "$work/alone.log" "$name"
        if [ "$run_status" != 0 ]; then
          named+=("$name")
        fi
      done
    fi
    if [ ${#named[@]} -eq 0 ]; then
      report "FAILED: the program ended with status $run_status after its tests"
    fi
    for name in "${named[@]}"; do
      outcome[$name]=failed
      report "FAILED: $name (the program's report at its exit shows it)"
    done
    printf '%s\n' "$tail_text"
  fi

  # The tests of this share that have not begun go on in a new process.
  next=()
  for name in "${remaining[@]}"; do
    [ -n "${started[$name]:-}" ] || next+=("$name")
  done
  if [ ${#next[@]} -eq ${#remaining[@]} ]; then
    # None began: the program ends before its first test, or the list is older than it.
    report "FAILED: none of ${#next[@]} tests began (status $run_status)"
    lines "$log" 1
    for name in "${next[@]}"; do
      outcome[$name]=failed
    done
    break
  fi
  remaining=("${next[@]}")
done

passed=0
failed=0
for name in "${tests[@]}"; do
  if [ "${outcome[$name]:-}" = passed ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    outcome[$name]=failed
  fi
done
if [ -n "${TW_TEST_RESULTS:-}" ] && [ -d "$TW_TEST_RESULTS" ]; then
  for name in "${tests[@]}"; do
    printf '%s %s %s\n' "${outcome[$name]}" "${took[$name]:-0}" "$name"
  done >>"$TW_TEST_RESULTS/$(basename "$program").$share"
fi
echo
echo "$passed passed, $failed failed"
[ "$failures" = 0 ] && [ "$failed" = 0 ]
