#!/usr/bin/env bash
# Runs a test program in a network namespace of its own (unshare -rn, with a user
# namespace, so that an ordinary user may make it too): loopback, then in this order
# a docker-like bridge docker0 at 172.17.0.1/16, a cable-like interface eth1 at
# 10.99.0.5/24 and a Wi-Fi-like interface wlp2s0 at 192.168.77.23/24 (eth1 and
# wlp2s0 each one end of a veth pair). Only wlp2s0 carries the default route, and it
# comes last in the system's order of interfaces, so that a program picks its address
# by the rules and not by the order. The tests may change them; nothing leaves the
# namespace. With dbus-run-session, a message bus of its own stands for the system
# bus. Exits 77 (skipped) with the reason when no namespace can be made.
set -euo pipefail
if [[ ${1:-} != --inside ]]; then
  for tool in unshare ip; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool (util-linux, iproute2) is needed to make a network namespace"
      exit 77
    fi
  done
  if ! unshare -rn true 2>/dev/null; then
    echo "skipped: this system lets this user make no network namespace (unshare -rn failed)"
    exit 77
  fi
  exec unshare -rn "$0" --inside "$@"
fi
shift
ip link set lo up
if ! ip link add docker0 type bridge 2>/dev/null || ! ip link add eth1 type veth peer name veth-peer1 2>/dev/null \
  || ! ip link add wlp2s0 type veth peer name veth-peer0 2>/dev/null; then
  echo "skipped: this kernel makes no veth or bridge interfaces in a namespace"
  exit 77
fi
ip addr add 172.17.0.1/16 dev docker0
ip link set docker0 up
ip link set veth-peer1 up
ip addr add 10.99.0.5/24 dev eth1
ip link set eth1 up
ip link set veth-peer0 up
ip addr add 192.168.77.23/24 dev wlp2s0
ip link set wlp2s0 up
ip route add default via 192.168.77.1 dev wlp2s0
export HTTPD_TEST_NETWORK_NAMESPACE=1
if command -v dbus-run-session >/dev/null 2>&1; then
  # The daemon's note that it may not raise its own descriptor limit is no failure.
  exec dbus-run-session -- sh -c 'DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS exec "$@"' sh "$@" 2> >(grep -v "Failed to set fd limit" >&2)
fi
exec "$@"
