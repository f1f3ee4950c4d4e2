#!/usr/bin/env bash
# Installs the Debian 12 packages that bench/compare.py needs (the load generator, the
# servers it compares against, the tracers it counts with), asking apt-get only for
# what is missing. Run as root it calls apt-get itself, otherwise through sudo. These
# are for benchmarking by hand only; CI's scripts/install-dependencies.sh stays as it is.
set -euo pipefail

# prlimit (util-linux) and python3 are part of every Debian system.
wanted=(wrk nginx-light curl g++ linux-perf strace)

# dpkg-query names the wanted packages it knows with their state (and fails when it
# knows some not at all); the rest are missing.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null | awk '$2 == "installed" { print $1 }' || true)
missing=()
for package in "${wanted[@]}"; do
  grep -qx "$package" <<<"$installed" || missing+=("$package")
done
((${#missing[@]} > 0)) || exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null 2>&1 || { echo "Run as root: apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi

# Installing nginx-light would start a system nginx on port 80, which the benchmark
# does not use and which takes the port from anything else on the machine. A
# policy-rc.d that answers 101 tells the package scripts not to start services; one
# is put in place only for the install, and only when the system has none of its own.
policy=/usr/sbin/policy-rc.d
if [[ ! -e $policy ]]; then
  "${as_root[@]}" sh -c "printf '#!/bin/sh\nexit 101\n' > $policy && chmod 755 $policy"
  trap '"${as_root[@]}" rm -f "$policy"' EXIT
fi

echo "Installing: ${missing[*]}"
# env passes the setting on through sudo, which clears the environment.
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
