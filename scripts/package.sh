#!/usr/bin/env bash
# Makes the Debian package in one command: installs what is missing for it (as root,
# or through sudo), builds the program in build/ without the tests, and leaves the
# package there with CPack; it ends by printing the command that installs it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
"$top/scripts/install-dependencies.sh" --package

# Without the tests, GoogleTest is not needed and nothing of tests/ is built. The
# package is always of a plain build, whatever an earlier build left in build/.
BUILD_DIR="$build" "$top/scripts/build.sh" -DBUILD_TESTING=OFF -DSANITIZE= -DHTTPD_FUZZ=OFF
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build"

name=$(sed -n 's/^set(CPACK_PACKAGE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$build/${name}_${version}_$(dpkg --print-architecture).deb"
if [[ ! -f "$deb" ]]; then
  echo "cpack made no $deb" >&2
  exit 1
fi

# apt-get takes the package for a file to install only when its path has a slash.
shown=$deb
if [[ "$PWD" == "$top" ]]; then
  shown="./build/${deb##*/}"
fi
echo
echo "The package is $deb"
if [[ $(id -u) -eq 0 ]]; then
  echo "Install it with:"
  echo "    apt-get install $shown"
elif command -v sudo >/dev/null 2>&1; then
  echo "Install it with:"
  echo "    sudo apt-get install $shown"
else
  echo "Install it as root with:"
  echo "    apt-get install $deb"
fi
