#!/usr/bin/env bash
# The network list where no browse list exists: a Samba server without NetBIOS (smbd only, no nmbd) that
# announces its shares through DNS-SD, as Linux and macOS file servers do. Each host has an Avahi daemon of
# its own; the terminal peer on the second host shows with ::net the DNS-SD domain as the workgroup, the
# server by its host name (marked: a chat user runs there) and its two disk shares, never the printer.
# Needs root (ip netns), Samba and Avahi; skips otherwise.
# Usage: neighbourhood_dnssd_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/clipeers.sh"
. "$(dirname "$0")/sambahost.sh"
if ! have_samba || ! have_avahi; then
  echo "SKIP: needs smbd (samba), avahi-daemon and dbus-daemon"
  exit 77
fi
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

s=nd$$s c=nd$$c
export PEER_SUBNET=10.$((100 + $$ % 100)).$((($$ / 100) % 250))
netns_peers nd$$ "$s" "$c"
trap 'stop_samba "$s"; stop_samba "$c"; cleanup_peers' EXIT
samba_broadcast "$s" "$subnet.1"
samba_broadcast "$c" "$subnet.2"
chmod 755 "$work"
start_avahi "$s" "$work/avahi-s" "host-$s"
start_avahi "$c" "$work/avahi-c" "host-$c"
for h in s c; do
  grep -q "Server startup complete" "$work/avahi-$h/avahi.out" ||
    fail "an Avahi daemon did not start: $(cat "$work/avahi-$h/avahi.out")"
done

# smbd announces itself through its host's Avahi daemon; there is no nmbd, so no master browser either.
DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/avahi-s/bus SAMBA_MDNS=yes SAMBA_NMBD=no \
  start_samba "$s" "$work/samba" "WG$$" "$(echo "host-$s" | tr a-z A-Z)"

start_peer "$s"
DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/avahi-c/bus start_peer "$c"
for h in "$s" "$c"; do wait_line "$h" "running"; done
for _ in $(seq 100); do
  send "$c" "::users"
  grep -qF "$(printf '\thost-%s\t' "$s")" "$work/$c.out" && break
  sleep 0.1
done
grep -qF "$(printf '\thost-%s\t' "$s")" "$work/$c.out" || fail "the client never listed the server's peer"

server=host-$s.local
share="net share \\\\$server\\docs"
deadline=$((SECONDS + 120))
until grep -qF -- "$share" "$work/$c.out" || [ $SECONDS -ge $deadline ]; do
  net_pass "$c" $((deadline - SECONDS + 1))
done
grep -qF -- "$share" "$work/$c.out" || fail "the shares never showed"

listing=$(net_listing "$c")
expected="net workgroup local
net computer $server (chat)
net share \\\\$server\\docs
net share \\\\$server\\music
net Computere:1"
[ "$listing" = "$expected" ] || fail "listing was:
$listing
expected:
$expected"

stop_peers
echo OK
