#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three ways, each in its
# own build folder: a normal build (build/), AddressSanitizer with
# UndefinedBehaviorSanitizer (build-asan/) and ThreadSanitizer (build-tsan/); then
# runs each fuzz target for FUZZ_SECONDS (60 by default). First it checks that the
# code is formatted as .clang-format says. Any failure, sanitizer
# report or fuzzing crash fails the run. TEST_VARIANTS="normal" runs fewer builds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
variants=${TEST_VARIANTS:-"normal asan tsan fuzz"}
"$top/scripts/install-dependencies.sh" --with-tests
# The browser test drives Debian's Chromium through playwright-core from npm.
(cd "$top/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)

jobs=$(nproc)
summary=()
"$top/scripts/check-format.sh"
summary+=("format: as .clang-format has it")
run_variant() {
  local name=$1 folder=$2
  shift 2
  local started=$SECONDS
  echo "== $name build in $folder"
  BUILD_DIR="$folder" "$top/scripts/build.sh" "$@"
  (cd "$folder" && ctest --output-on-failure -j"$jobs" --timeout 600)
  summary+=("$name: passed in $((SECONDS - started)) s")
}

for variant in $variants; do
  case $variant in
    normal) run_variant normal "$top/build" -DSANITIZE= ;;
    asan) run_variant "AddressSanitizer+UBSan" "$top/build-asan" -DSANITIZE="address;undefined" ;;
    tsan) run_variant ThreadSanitizer "$top/build-tsan" -DSANITIZE=thread ;;
    fuzz)
      started=$SECONDS
      "$top/scripts/fuzz.sh"
      summary+=("fuzzing: no crash in $((SECONDS - started)) s") ;;
    *) echo "unknown variant $variant" >&2; exit 2 ;;
  esac
done
printf '%s\n' "${summary[@]}"
