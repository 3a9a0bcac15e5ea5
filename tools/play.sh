#!/usr/bin/env bash
# Set-up, an optimised build, and the player started on a game:
#   tools/play.sh                  the sample game (written into build/release/sample_game when
#                                  missing or older than its generator)
#   tools/play.sh PROJECT_DIR [stage file, relative to the project folder]
#                                  the game project in PROJECT_DIR (the folder that holds "data")
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup_debian.sh

build=build/release
if [ $# -lt 1 ]; then
  tools/build_release.sh tessellwhirl sample_game_data
  project="$PWD/$build/sample_game"
else
  project=$(cd "$1" && pwd)
  shift
  tools/build_release.sh tessellwhirl
fi
exec "$build/src/app/tessellwhirl" --project "$project" "$@"
