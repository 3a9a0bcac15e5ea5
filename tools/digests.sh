#!/usr/bin/env bash
# The final play digests of a fixed set of runs, one line each, for comparing two builds: a
# change that should leave play as it was must print the same lines.
#
#   tools/digests.sh [--build DIR] [--frames N] [--crowd-frames N] [--jobs J]
#
# The runs: every stage of the sample game and of the soak's fixture project, each with seeds
# 1, 2 and 3 (the stage's random seed and the random input's), N frames (default 3000); and
# every crowded stage of write_soak_projects --crowds, seed 1, --crowd-frames frames (default
# 200). DIR is a build tree with play_headless, write_soak_projects and the sample game (default
# build/test). Lines are "PROJECT STAGE SEED DIGEST", sorted; a run that fails prints FAILED
# in place of the digest and the script ends with status 1.
#   tools/digests.sh --build build/old >old.txt; tools/digests.sh --build build/new >new.txt
#   diff old.txt new.txt
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/test
frames=3000
crowdFrames=200
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --crowd-frames) crowdFrames=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "usage: tools/digests.sh [--build DIR] [--frames N] [--crowd-frames N] [--jobs J]" >&2; exit 2 ;;
  esac
done
case "$frames$crowdFrames$jobs" in *[!0-9]*) echo "digests: --frames, --crowd-frames and --jobs take numbers" >&2; exit 2 ;; esac

player=$build/tools/play_headless/play_headless
writer=$build/tests/tools/write_soak_projects
sample=$build/sample_game
for f in "$player" "$writer"; do
  [ -x "$f" ] || { echo "digests: $f is missing; build it first" >&2; exit 1; }
done
[ -f "$sample/System.ini" ] || { echo "digests: the sample game is missing in $sample; build it first" >&2; exit 1; }
player=$(realpath "$player")
sample=$(realpath "$sample")
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$writer" "$work/fixture"
"$writer" --crowds "$work/crowds"

# One line per run: name, project, stage file, seed, frames.
list=$work/runs
: >"$list"
add_stages() {
  local name=$1 project=$2 count=$3 seeds=$4 file
  for file in "$project"/data/stg4/*.stg4_*; do
    [ -f "$file" ] || continue
    for seed in $seeds; do
      printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$project" "$(basename "$file")" "$seed" "$count" >>"$list"
    done
  done
}
add_stages sample "$sample" "$frames" "1 2 3"
add_stages fixture "$work/fixture" "$frames" "1 2 3"
add_stages crowds "$work/crowds" "$crowdFrames" "1"

run_one() {
  local name=$1 project=$2 stage=$3 seed=$4 count=$5 digest
  digest=$("$player" --project "$project" --frames "$count" --seed "$seed" --random-input "$seed" \
    "data\\stg4\\$stage" 2>/dev/null | sed -n 's/^digest //p') || true
  printf '%s %s %s %s\n' "$name" "$stage" "$seed" "${digest:-FAILED}"
}
export -f run_one
export player
xargs -P "$jobs" -d '\n' -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r a b c d e <<<"$1"; run_one "$a" "$b" "$c" "$d" "$e"' _ {} \
  <"$list" | sort >"$work/out"
cat "$work/out"
! grep -q FAILED "$work/out"
