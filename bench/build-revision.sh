#!/usr/bin/env bash
# Builds lintrawen-httpd as it was at a git revision of this repository into a folder,
# for before/after comparisons with bench/compare.py --ours NAME=FOLDER. The revision
# is checked out in a temporary detached worktree, built RelWithDebInfo without the
# tests, and the worktree is removed again whatever happens.
# Usage: bench/build-revision.sh REV FOLDER   (JOBS=N sets the build's parallelism, 8)
set -euo pipefail
if (($# != 2)); then
  echo "usage: $0 REV FOLDER" >&2
  exit 2
fi
top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$top" rev-parse --verify --quiet "$1^{commit}") || { echo "$0: no revision $1" >&2; exit 2; }
mkdir -p "$2"
folder=$(cd "$2" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lintrawen-revision-XXXXXX")
source_tree=$scratch/source
remove_worktree() {
  if [[ -e $source_tree ]]; then
    git -C "$top" worktree remove --force "$source_tree" || true
  fi
  rm -rf "$scratch"
}
trap remove_worktree EXIT
git -C "$top" worktree add --quiet --detach "$source_tree" "$commit"

# A cache from an earlier run names another (removed) source folder, which CMake
# refuses; only CMake's own files go, anything else in the folder stays.
rm -rf "$folder/CMakeCache.txt" "$folder/CMakeFiles"
cmake -S "$source_tree" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$folder" -j"${JOBS:-8}" --target lintrawen-httpd
echo "$commit" >"$folder/revision.txt"
echo "$folder/lintrawen-httpd is revision $commit"
