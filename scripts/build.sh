#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as BUILD_DIR), tests included,
# with extra CMake arguments passed through (-DBUILD_TESTING=OFF leaves the tests
# out); BUILD_TARGET builds only that target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
