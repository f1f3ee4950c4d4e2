#!/usr/bin/env bash
# Runs a test program without the right to bind ports below 1024, as a desktop
# user starts the program: root drops CAP_NET_BIND_SERVICE, others have none.
set -euo pipefail
if [[ $(id -u) -eq 0 ]]; then
  exec setpriv --inh-caps=-net_bind_service --bounding-set=-net_bind_service -- "$@"
fi
exec "$@"
