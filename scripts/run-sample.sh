#!/usr/bin/env bash
# Installs what is missing, builds, and runs Lintrawen HTTPd on the sample site in
# sample/wwwroot, on port 8080, with settings of its own in build/sample-settings
# (so your own settings are not touched).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-dependencies.sh"
BUILD_TARGET=lintrawen-httpd "$top/scripts/build.sh"

settings="$top/build/sample-settings"
store="$settings/lintrawen-httpd/user.reg"
if [[ ! -f "$store" ]]; then
  mkdir -p "$(dirname "$store")"
  chmod 700 "$settings" "$(dirname "$store")"
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n"ServerPort"=hex:90,1f\n\n' >"$store"
  chmod 600 "$store"
fi
echo "Serving $top/sample/wwwroot on http://localhost:8080/ (close the window and answer Yes to stop)."
cd "$top/sample"
XDG_CONFIG_HOME="$settings" exec "$top/build/lintrawen-httpd"
