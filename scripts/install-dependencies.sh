#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, asking
# apt-get only for what is missing. Uses sudo when not run as root.
set -euo pipefail

build_packages=(build-essential cmake pkg-config qt6-base-dev libgl-dev libgtest-dev shared-mime-info fonts-dejavu-core)
test_packages=(python3 xvfb xauth curl wget aria2 ffmpeg chromium clang-14 libclang-rt-14-dev dpkg-dev file desktop-file-utils appstream)

wanted=("${build_packages[@]}")
if [[ "${1:-}" == "--with-tests" ]]; then
  wanted+=("${test_packages[@]}")
  # Node.js may come from elsewhere than Debian, with its own npm; Debian's npm
  # package would then conflict with it.
  if ! command -v npm >/dev/null 2>&1; then
    wanted+=(nodejs npm)
  fi
fi

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
