#!/usr/bin/env bash
# Runs a share of a GoogleTest program's tests in one process, as one CTest test, and names every
# test that fails with its own output. A process per test would pay the sanitizers' start and
# their leak check at the exit for each of them, more than most tests take.
#
#   run_tests.sh --list PROGRAM FILE
#       Writes the names of PROGRAM's tests to FILE, one a line (Suite.Name), in the program's
#       order; the build does it after each link.
#   run_tests.sh PROGRAM FILE LIMIT
#       Runs PROGRAM's tests, each allowed LIMIT seconds; FILE is the list written by --list.
#
# GoogleTest does what it can do itself: it takes its share of the tests from GTEST_TOTAL_SHARDS
# and GTEST_SHARD_INDEX (set by CTest for each share; every TOTAL-th test from the INDEX-th,
# counting from 0) and writes each test's outcome and time to a result file (--gtest_output=xml),
# which gives the verdicts of a run that reached its end. What it cannot do is kept here: a test
# during which the program ends (a sanitizer's report, a crash, an exit) or that runs past LIMIT
# (its threads' stacks shown first, where gdb is installed) is named with what the program wrote
# from its start, and the tests it did not reach run in a new process; a report at the program's
# exit (a leak) names the tests whose code it shows, and where it shows none, each test of that
# run runs again alone, and those that fail so are named.
#
# A program whose tests wait on the player in real time (TW_TEST_CLAIM) is shared out as it runs
# instead: each share takes the next test that no share has taken (a folder in the run's results,
# which one share alone can make) and runs it in a process of its own, until none is left. Such
# tests take from a second to most of a minute each; shared by turns, the two shares that
# followed each other on one place got the longest and ended up to half a minute after the rest
# of the run.
#
# Environment:
#   GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX   the share, as GoogleTest reads them (default: all)
#   TW_TEST_REGEX    only the tests whose names match this extended regular expression
#   TW_TEST_EXCLUDE  none of those whose names match this one
#   TW_TEST_ARGS     more arguments for the program, e.g. "--gtest_shuffle --gtest_repeat=3"
#   TW_TEST_CLAIM    set: the shares take their tests as they run (with TW_TEST_RESULTS only)
#   TW_TEST_RESULTS  a folder to which each test's outcome is added, a line each:
#                    "passed|failed MILLISECONDS NAME", in the file PROGRAM.SHARE (from 1)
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

if [ $# -ne 3 ]; then
  echo "usage: run_tests.sh PROGRAM FILE LIMIT, or run_tests.sh --list PROGRAM FILE" >&2
  exit 2
fi
program=$1
file=$2
limit=$3
shares=${GTEST_TOTAL_SHARDS:-1}
index=${GTEST_SHARD_INDEX:-0}
# Only the first run is GoogleTest's share; the runs after it name their tests.
unset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX

if [ ! -x "$program" ] || [ ! -f "$file" ]; then
  echo "$program or its list of tests $file is missing: build it first" >&2
  exit 1
fi

# The tests that match the choice, then this share of them: the tests GoogleTest runs under the
# same filter and share, which the first run checks.
mapfile -t chosen < <(grep -E -- "${TW_TEST_REGEX:-.}" "$file" |
  { if [ -n "${TW_TEST_EXCLUDE:-}" ]; then grep -v -E -- "$TW_TEST_EXCLUDE"; else cat; fi })
claims=""
if [ -n "${TW_TEST_CLAIM:-}" ] && [ -n "${TW_TEST_RESULTS:-}" ] && [ -d "$TW_TEST_RESULTS" ]; then
  claims=$TW_TEST_RESULTS/claims.$(basename "$program")
  mkdir -p "$claims" || exit 1
  # Taken as the run goes (claim), from all those chosen.
  tests=()
  count=${#chosen[@]}
else
  mapfile -t tests < <(printf '%s\n' "${chosen[@]}" | awk -v index_="$index" -v shares="$shares" 'NF && (NR - 1) % shares == index_')
  count=${#tests[@]}
fi
if [ "$count" -eq 0 ]; then
  echo "No test of this share matches."
  exit 0
fi
read -r -a extra <<<"${TW_TEST_ARGS:-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A in_share=()  # the tests of this share
for name in "${tests[@]}"; do in_share[$name]=1; done
declare -A started=()   # every test that began, in any run
declare -A outcome=()   # passed or failed, by name
declare -A took=()      # milliseconds, by name
failures=0

# The start and end marks of each test in a run's output, a line each: "RUN LINE NAME",
# "OK|FAILED|SKIPPED LINE NAME MS". They show how far a run came that ended without its result
# file, and where each test's output is.
marks() {
  awk '
    /^\[ RUN      \] / { print "RUN", NR, $4; next }
    /^\[ +(OK|FAILED|SKIPPED) +\] / && / \([0-9]+ ms\)$/ {
      name = $4; sub(/,$/, "", name); ms = $(NF - 1); sub(/^\(/, "", ms)
      print $2, NR, name, ms
    }' "$1"
}

# The tests of a result file (--gtest_output=xml), a line each: "passed|failed MS NAME". A test
# that was skipped passes; one that did not run (disabled) is left out.
results() {
  awk '
    function attr(line, key,   v) {
      if (!match(line, " " key "=\"[^\"]*\"")) return ""
      v = substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
      return v
    }
    function done() { if (name != "") print verdict, ms, name; name = "" }
    /^    <testcase / {
      done()
      if (attr($0, "status") != "run") next
      name = attr($0, "classname") "." attr($0, "name")
      ms = int(attr($0, "time") * 1000 + 0.5)
      verdict = "passed"
      if ($0 ~ /\/>$/) done()
      next
    }
    /^      <failure / { verdict = "failed"; next }
    /^    <\/testcase>/ { done() }
    END { done() }' "$1"
}

# The tests that the stacks of a sanitizer's report (REPORT) show, a line each, given the run's
# result file (RESULTS, for where each test's body is): a frame of a test's body names it, as
# "Suite_Name_Test::TestBody" (a parameterised test's prefix and index are not in it) or, where
# the build keeps line tables only, as "TestBody FILE:LINE" below the test's line in its file.
# Prints "-" for each leak whose stack shows no test.
stack_tests() {
  awk '
    function attr(line, key) {
      if (!match(line, " " key "=\"[^\"]*\"")) return ""
      return substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
    }
    function base(path) { sub(/.*\//, "", path); return path }
    # The class GoogleTest makes of Prefix/Suite/0.Name/0 is Suite_Name_Test (the parameters
    # prefix and index are not in it; a typed test adds its type as a template argument).
    function class_of(name,   suite, test) {
      suite = name; sub(/\..*$/, "", suite); sub(/\/[0-9]+$/, "", suite); sub(/^.*\//, "", suite)
      test = name; sub(/^[^.]*\./, "", test); sub(/\/.*$/, "", test)
      return suite "_" test "_Test"
    }
    function show(name) { if (!(name in shown)) { shown[name] = 1; print name } }
    function end_block() { if (in_leak && !named_here) print "-"; in_leak = 0 }
    FILENAME == ARGV[1] {
      if ($0 ~ /^    <testcase / && attr($0, "status") == "run") {
        n = attr($0, "classname") "." attr($0, "name")
        tests[++count] = n; file[count] = base(attr($0, "file")); at[count] = attr($0, "line") + 0
        cls[class_of(n)] = cls[class_of(n)] SUBSEP n
      }
      next
    }
    /(Direct|Indirect) leak of / { end_block(); in_leak = 1; named_here = 0; next }
    /^$/ { end_block(); next }
    /^ +#[0-9]+ / {
      found = ""
      rest = $0
      while (match(rest, /[A-Za-z0-9_]+_Test(<[^>]*>)?::TestBody/)) {
        c = substr(rest, RSTART, RLENGTH); sub(/(<[^>]*>)?::TestBody$/, "", c)
        if (c in cls) found = found cls[c]
        rest = substr(rest, RSTART + RLENGTH)
      }
      if (found == "" && match($0, / in TestBody [^ :]+:[0-9]+/)) {
        split(substr($0, RSTART + 13, RLENGTH - 13), place, ":")
        where = base(place[1])
        line = place[2] + 0
        best = 0
        for (i = 1; i <= count; i++)
          if (file[i] == where && at[i] <= line && (best == 0 || at[i] > at[best])) best = i
        if (best) found = SUBSEP tests[best]
      }
      if (found != "") {
        named_here = 1
        k = split(substr(found, 2), list, SUBSEP)
        for (i = 1; i <= k; i++) show(list[i])
      }
    }
    END { end_block() }' "$1" "$2"
}

# What a run wrote from line FIRST to LAST (the end when LAST is empty).
lines() {
  sed -n "$2,${3:-\$}p" "$1"
}

# Runs the program with the arguments given (its choice of tests), with output to LOG and its
# result file to LOG.xml, until it ends or one test runs past the limit (counted from the last
# start or end mark). Sets run_status, and hung=1 if it was stopped.
run() {
  local log=$1
  shift
  rm -f "$work/hung" "$log.xml"
  # Empty before the watcher reads it from its start (a log of an earlier run has the same name).
  : >"$log"
  # A session of its own, so that the processes it starts (the player, a display) go with it.
  setsid "$program" "$@" --gtest_output="xml:$log.xml" "${extra[@]}" >"$log" 2>&1 </dev/null &
  pid=$!
  watch "$pid" "$log" &
  local watcher=$!
  { wait "$pid"; } 2>/dev/null
  run_status=$?
  # Not a signal it may catch: a subshell holds this shell's traps until it has started, and a
  # watcher stopped before that (a program that ends at once, on a busy machine) would run them,
  # removing the folder of this run.
  kill -KILL "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  pid=""
  hung=0
  if [ -f "$work/hung" ]; then hung=1; fi
}

# The filter argument that names the tests given.
filter_of() {
  local IFS=:
  printf -- '--gtest_filter=%s' "$*"
}

# Stops the program PID when no test has begun or ended in its output LOG for longer than the
# limit, after adding its threads' stacks to LOG. It looks once a second, and starts no process
# to do it (a sleep and a grep a second cost a shell about 5 % of a processor, for each share that
# runs): it waits on a pipe that nothing writes to, and reads the lines the program has added to
# its output since it last looked.
watch() {
  local pid=$1 log=$2 since=$SECONDS line partial="" clock logfd seen
  exec {clock}<> <(:)
  exec {logfd}<"$log"
  while :; do
    # A second on the clock (a read that times out), or, should the pipe not wait, a sleep.
    read -r -t 1 -u "$clock" _
    [ $? -gt 128 ] || sleep 1
    seen=0
    while IFS= read -r -u "$logfd" line; do
      line=$partial$line
      partial=""
      if [[ $line =~ ^\[\ +(RUN|OK|FAILED|SKIPPED)\ +\]\  ]]; then seen=1; fi
    done
    # A line the program has not ended yet: the rest comes with the next look.
    partial+=$line
    if [ "$seen" = 1 ]; then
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

# Takes the next chosen test that no share has taken, by its place in the choice (the same in
# every share): sets `claimed`; false when none is left.
next_claim=0
claim() {
  local i
  while [ "$next_claim" -lt ${#chosen[@]} ]; do
    i=$next_claim
    next_claim=$((i + 1))
    if mkdir "$claims/$i" 2>/dev/null; then
      claimed=${chosen[$i]}
      return 0
    fi
  done
  return 1
}

remaining=("${tests[@]}")
round=0
while :; do
  if [ ${#remaining[@]} -eq 0 ]; then
    [ -n "$claims" ] && claim || break
    tests+=("$claimed")
    in_share[$claimed]=1
    remaining=("$claimed")
  fi
  round=$((round + 1))
  log=$work/$round.log
  if [ "$round" = 1 ] && [ -z "$claims" ]; then
    # GoogleTest's own share of the chosen tests; a filter only where a choice was made. A
    # filter longer than the system takes as one argument (128 KiB) names this share's tests.
    choice=()
    if [ -n "${TW_TEST_REGEX:-}${TW_TEST_EXCLUDE:-}" ]; then choice=("$(filter_of "${chosen[@]}")"); fi
    if [ ${#choice[@]} -eq 0 ] || [ ${#choice[0]} -lt 100000 ]; then
      GTEST_TOTAL_SHARDS=$shares GTEST_SHARD_INDEX=$index run "$log" "${choice[@]}"
    else
      run "$log" "$(filter_of "${remaining[@]}")"
    fi
  else
    run "$log" "$(filter_of "${remaining[@]}")"
  fi
  current=""
  current_line=0
  last_line=0
  failed_here=0
  ran=()
  declare -A began_here=() start_line=() verdict_here=() ms_here=()
  while read -r mark line name ms; do
    if [ "$mark" = RUN ]; then
      current=$name
      current_line=$line
      start_line[$name]=$line
      if [ -z "${began_here[$name]:-}" ]; then
        began_here[$name]=1
        ran+=("$name")
      fi
      continue
    fi
    current=""
    last_line=$line
    ms_here[$name]=$(( ${ms_here[$name]:-0} + ms ))
    if [ "$mark" = FAILED ]; then
      verdict_here[$name]=failed
      report "FAILED: $name"
      lines "$log" "${start_line[$name]:-$line}" "$line"
    elif [ "${verdict_here[$name]:-}" != failed ]; then
      verdict_here[$name]=passed
    fi
  done < <(marks "$log")

  if [ -f "$log.xml" ]; then
    # The program reached its end: the result file holds the verdicts and the times. A failure
    # in any repetition (--gtest_repeat, of which the file holds the last) stays a failure.
    declare -A in_file=()
    while read -r verdict ms name; do
      in_file[$name]=1
      if [ -z "${in_share[$name]:-}" ]; then
        report "FAILED: $name ran, but is not of this share (the runner's choice differs from the program's)"
        outcome[$name]=failed
        continue
      fi
      if [ -z "${began_here[$name]:-}" ]; then
        began_here[$name]=1
        ran+=("$name")
      fi
      if [ "$verdict" = failed ] && [ "${verdict_here[$name]:-}" != failed ]; then
        verdict_here[$name]=failed
        report "FAILED: $name"
        # Its end mark shares a line with its output: all up to the next test's start.
        awk -v from="${start_line[$name]:-1}" 'NR > from && /^\[ RUN      \] / { exit } NR >= from' "$log"
      fi
      [ -n "${verdict_here[$name]:-}" ] || verdict_here[$name]=$verdict
      ms_here[$name]=$ms
    done < <(results "$log.xml")
    # Marks of a name the file does not hold were written by a test's own output.
    for name in "${!verdict_here[@]}"; do
      [ -n "${in_file[$name]:-}" ] || unset "verdict_here[$name]"
    done
    unset in_file
  fi
  for name in "${!verdict_here[@]}"; do
    started[$name]=1
    took[$name]=$(( ${took[$name]:-0} + ${ms_here[$name]:-0} ))
    if [ "${verdict_here[$name]}" = failed ]; then
      failed_here=1
      outcome[$name]=failed
    elif [ "${outcome[$name]:-}" != failed ]; then
      outcome[$name]=passed
    fi
  done
  unset verdict_here ms_here start_line

  if [ -n "$current" ] && [ ! -f "$log.xml" ]; then
    # The program ended, or was stopped, during a test.
    started[$current]=1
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
    # The tests the report's stacks show, and a line "-" for each leak whose stack shows none.
    printf '%s\n' "$tail_text" >"$work/report"
    results_file=/dev/null
    if [ -f "$log.xml" ]; then results_file=$log.xml; fi
    mapfile -t shown < <(stack_tests "$results_file" "$work/report")
    named=()
    alone=()
    declare -A alone_status=()
    unnamed_leaks=0
    for name in "${shown[@]}"; do
      if [ "$name" = - ]; then
        unnamed_leaks=$((unnamed_leaks + 1))
      elif [ -n "${began_here[$name]:-}" ]; then
        named+=("$name")
      fi
    done
    if { [ ${#named[@]} -eq 0 ] && [ ${#ran[@]} -gt 1 ]; } || { [ ${#named[@]} -gt 0 ] && [ "$unnamed_leaks" -gt 0 ]; }; then
      # Each other test of the run that passed, alone, to find those that fail so.
      declare -A is_named=()
      for name in "${named[@]}"; do is_named[$name]=1; done
      for name in "${ran[@]}"; do
        [ -z "${is_named[$name]:-}" ] && [ "${outcome[$name]:-}" != failed ] || continue
        run "$work/alone.log" "$(filter_of "$name")"
        if [ "$run_status" != 0 ]; then
          alone+=("$name")
          alone_status[$name]=$run_status
          cp "$work/alone.log" "$work/alone.${#alone[@]}.log"
        fi
      done
      unset is_named
    fi
    # A run of one test (a share that takes its tests as it runs, or the last left after a
    # crash): the report at the exit is that test's, whatever its stacks show.
    if [ $((${#named[@]} + ${#alone[@]})) -eq 0 ]; then
      if [ ${#ran[@]} -eq 1 ]; then
        outcome[${ran[0]}]=failed
        report "FAILED: ${ran[0]} (the program's report at its exit, after this test alone ran)"
      else
        report "FAILED: the program ended with status $run_status after its tests"
      fi
    fi
    for name in "${named[@]}"; do
      outcome[$name]=failed
      report "FAILED: $name (the program's report at its exit shows it)"
    done
    printf '%s\n' "$tail_text"
    for i in "${!alone[@]}"; do
      name=${alone[$i]}
      outcome[$name]=failed
      report "FAILED: $name (the program's report at its exit shows no test; run alone, it ends with status ${alone_status[$name]})"
      cat "$work/alone.$((i + 1)).log"
    done
    unset alone_status
  fi
  unset began_here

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
    next=()
  fi
  remaining=("${next[@]}")
done

if [ -n "$claims" ] && [ ${#tests[@]} -eq 0 ]; then
  echo "The other shares took every test."
  exit 0
fi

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
  done >>"$TW_TEST_RESULTS/$(basename "$program").$((index + 1))"
fi
echo
echo "$passed passed, $failed failed"
[ "$failures" = 0 ] && [ "$failed" = 0 ]
