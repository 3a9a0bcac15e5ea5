#!/usr/bin/env bash
# How often a player in the background wakes: the player on the sample game on a virtual display
# of its own, the focus taken to another window (the game stops), and each thread's context
# switches (/proc/PID/task/*/status) counted over a span, per second; the processor time the
# process took in that span.
#
#   tools/idle_wakeups.sh [--build DIR] [--seconds N] [--music-off] [--stage FILE | --dialog]
#
# Defaults: build/release (tools/play.sh's tree; the player and the sample game must be built),
# 20 seconds, the title menu (a stage file, relative to the game folder, starts the player on it;
# --dialog opens the title's free-play dialog first, which then stands in the background too).
# --music-off first switches the music off in the title's options screen (the title's music stops),
# so that nothing sounds in the background; not with --stage.
# Needs Xvfb, xdotool and xev. The player runs with the sound off (SDL's dummy audio driver).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
seconds=20
stage=
dialog=
musicoff=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --stage) stage=$2; shift 2 ;;
    --dialog) dialog=1; shift ;;
    --music-off) musicoff=1; shift ;;
    *) echo "usage: tools/idle_wakeups.sh [--build DIR] [--seconds N] [--music-off] [--stage FILE | --dialog]" >&2; exit 2 ;;
  esac
done
[ -n "$musicoff" ] && [ -n "$stage" ] && { echo "idle_wakeups: --music-off works from the title, not with --stage" >&2; exit 2; }
case "$seconds" in '' | *[!0-9]*) echo "idle_wakeups: --seconds takes a number" >&2; exit 2 ;; esac
player=$build/src/app/tessellwhirl
[ -x "$player" ] || { echo "idle_wakeups: $player is missing; build first" >&2; exit 1; }
[ -f "$build/sample_game/System.ini" ] || { echo "idle_wakeups: no sample game in $build; build first" >&2; exit 1; }
for p in Xvfb xdotool xev; do
  command -v "$p" >/dev/null || { echo "idle_wakeups: $p is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
pid=
other=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$other" ] && kill "$other" 2>/dev/null && wait "$other" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$build/sample_game" "$work/game"

exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
[ -s "$work/displayfd" ] || { echo "idle_wakeups: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/displayfd")

args=(--project "$work/game")
[ -n "$stage" ] && args+=("$stage")
SDL_AUDIODRIVER=dummy "$player" "${args[@]}" >"$work/player.log" 2>&1 &
pid=$!
window=
for _ in $(seq 300); do
  window=$(xdotool search --pid "$pid" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "idle_wakeups: the player shows no window" >&2; cat "$work/player.log" >&2; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
# The game runs a moment in front, then another window takes the focus.
sleep 3
press() {
  for key in "$@"; do
    xdotool keydown "$key" sleep 0.15 keyup "$key" sleep 0.4
  done
}
if [ -n "$musicoff" ]; then
  # The options are the title's sixth row; their second entry is the music's switch, which Up
  # turns while it is edited; x leaves the options for the title.
  press Down Down Down Down Down z
  sleep 1
  press Down z Up z
  sleep 0.5
  press x
  sleep 1
  off=$(od -An -tu4 -j12 -N4 "$work/game/user_data/Option.dat" 2>/dev/null | tr -d ' ' || true)
  [ "$off" = 0 ] || { echo "idle_wakeups: the music could not be switched off (Option.dat: ${off:-none})" >&2; exit 1; }
fi
if [ -n "$dialog" ]; then
  # The title's cursor starts on its first row, and stays on the options' row once they were
  # left; free play is the fourth.
  if [ -n "$musicoff" ]; then press Up Up z; else press Down Down Down z; fi
  sleep 2
fi
xev -geometry 64x64+0+0 >/dev/null 2>&1 &
other=$!
otherwindow=
for _ in $(seq 100); do
  otherwindow=$(xdotool search --name '^Event Tester$' 2>/dev/null | head -n1 || true)
  [ -n "$otherwindow" ] && break
  sleep 0.1
done
[ -n "$otherwindow" ] || { echo "idle_wakeups: no other window" >&2; exit 1; }
xdotool windowfocus --sync "$otherwindow"
sleep 2

# tid name voluntary nonvoluntary processor-ticks, one line a thread.
switches() {
  for task in /proc/"$pid"/task/*; do
    [ -r "$task/status" ] || continue
    t=$(sed 's/.*) //' "$task/stat" | awk '{ print $12 + $13 }')
    awk -v tid="${task##*/}" -v t="$t" '
      /^Name:/ { name = $2 }
      /^voluntary_ctxt_switches:/ { v = $2 }
      /^nonvoluntary_ctxt_switches:/ { n = $2 }
      END { print tid, name, v, n, t }' "$task/status"
  done
}
ticks() { awk '{ print $14 + $15 }' /proc/"$pid"/stat; }

switches >"$work/before"
t0=$(ticks)
sleep "$seconds"
switches >"$work/after"
t1=$(ticks)
hz=$(getconf CLK_TCK)

echo "player $pid in the background for $seconds s (window thread: tid $pid), $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l) windows shown"
# Threads that slept and woke at most once in the span are left out.
printf '%-8s %-16s %10s %12s %8s\n' tid name "wakes/s" "preempted/s" "% core"
join <(sort "$work/before") <(sort "$work/after") | while read -r tid name v0 n0 c0 _ v1 n1 c1; do
  [ $((v1 - v0 + n1 - n0)) -gt 1 ] || continue
  awk -v t="$tid" -v nm="$name" -v dv=$((v1 - v0)) -v dn=$((n1 - n0)) -v dc=$((c1 - c0)) -v s="$seconds" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%-8s %-16s %10.1f %12.1f %8.2f\n", t, nm, dv / s, dn / s, 100 * dc / hz / s }'
done
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "processor time: %.2f %% of a core\n", 100 * d / hz / s }'
