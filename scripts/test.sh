#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-dependencies.sh" --with-tests
"$top/scripts/build.sh"
# The browser test drives Debian's Chromium through playwright-core from npm.
(cd "$top/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)
cd "$top/build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
