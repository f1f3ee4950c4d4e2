#!/usr/bin/env bash
# Installs the Debian 12 packages that building, packaging, running and testing need,
# asking apt-get only for what is missing. Without an argument: what building the
# program with its tests needs; --package: what building the program and its Debian
# package needs, without the tests (no GoogleTest); --with-tests: what the whole test
# suite needs. Run as root it calls apt-get itself, otherwise through sudo; a user
# who is neither root nor has sudo is told what to run as root.
set -euo pipefail

# libqrencode draws the window's QR code; libdeflate gives the archives' CRC-32.
build_packages=(build-essential cmake pkg-config qt6-base-dev libgl-dev shared-mime-info fonts-dejavu-core
  libqrencode-dev libdeflate-dev)
# cpack -G DEB reads the program's libraries with dpkg-shlibdeps (dpkg-dev) to
# find the packages it depends on, and picks the programs to examine with file.
package_packages=(dpkg-dev file)
# dbus-daemon gives the tests of the window's .local name and of its notifications a
# message bus of their own.
test_packages=(python3 xvfb xauth dbus-daemon curl wget aria2 ffmpeg chromium clang-14 clang-format libclang-rt-14-dev dpkg-dev file desktop-file-utils appstream
  zbar-tools xclip openbox iproute2 nftables unzip p7zip-full libarchive-tools mpv)

case "${1:-}" in
  "") wanted=("${build_packages[@]}" libgtest-dev) ;;
  --package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
  --with-tests)
    wanted=("${build_packages[@]}" libgtest-dev "${package_packages[@]}" "${test_packages[@]}")
    # Node.js may come from elsewhere than Debian, with its own npm; Debian's npm
    # package would then conflict with it.
    if ! command -v npm >/dev/null 2>&1; then
      wanted+=(nodejs npm)
    fi ;;
  *)
    echo "usage: $0 [--package | --with-tests]" >&2
    exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if [[ " ${missing[*]} " == *" $package "* ]]; then
    continue
  fi
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  cat >&2 <<EOF
These Debian packages are missing: ${missing[*]}
Installing them needs root, and you are not root and sudo is not installed.
Run this as root (for example in a terminal after "su -"):

    apt-get update && apt-get install --no-install-recommends ${missing[*]}

and then run this command again as yourself.
EOF
  exit 1
fi
echo "Installing: ${missing[*]}"
# env passes the setting on through sudo, which clears the environment.
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
