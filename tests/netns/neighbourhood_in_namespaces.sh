#!/usr/bin/env bash
# The network list against a real Samba server. One host runs smbd and nmbd as the master browser of its
# workgroup, with two disk shares and a printer share, and a terminal peer; a terminal peer on a second
# host, with the settings a user would have, shows with ::net the workgroup, the computer (marked as a chat
# user's) and the two disk shares, and never the printer. Needs root (ip netns) and Samba; skips otherwise.
# Usage: neighbourhood_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/clipeers.sh"
. "$(dirname "$0")/sambahost.sh"
if ! have_samba; then
  echo "SKIP: needs smbd and nmbd (the samba package)"
  exit 77
fi
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

s=nb$$s c=nb$$c
# libsmbclient keeps what it resolved, by name and by address, in a cache of the machine for some minutes:
# names and a subnet of this run's own keep an earlier run's answers out.
export PEER_SUBNET=10.$((100 + $$ % 100)).$((($$ / 100) % 250))
netns_peers nb$$ "$s" "$c"
trap 'stop_samba "$s"; cleanup_peers' EXIT
samba_broadcast "$s" "$subnet.1"
samba_broadcast "$c" "$subnet.2"

# The server's NetBIOS name is its peer's host name in capitals, as Samba would take it from the system.
server=$(echo "host-$s" | tr a-z A-Z)
workgroup=WG$$
smb=$work/samba
chmod 755 "$work"
start_samba "$s" "$smb" "$workgroup" "$server"

start_peer "$s"
start_peer "$c"
for h in "$s" "$c"; do wait_line "$h" "running"; done
for _ in $(seq 100); do
  send "$c" "::users"
  grep -qF "$(printf '\thost-%s\t' "$s")" "$work/$c.out" && break
  sleep 0.1
done
grep -qF "$(printf '\thost-%s\t' "$s")" "$work/$c.out" || fail "the client never listed the server's peer"

# nmbd takes some 25 seconds to win the election and hold the browse list; until then passes find nothing.
share="net share \\\\$server\\docs"
deadline=$((SECONDS + 180))
until grep -qF -- "$share" "$work/$c.out" || [ $SECONDS -ge $deadline ]; do
  net_pass "$c" $((deadline - SECONDS + 1))
done
if ! grep -qF -- "$share" "$work/$c.out"; then
  # Which daemon gave up, and whether nmbd ever became the master browser.
  ls -l "$smb/log"
  tail -n 50 "$smb"/log/*.log "$smb"/smbd.out "$smb"/nmbd.out
  ip netns pids "$s" | xargs -r ps -o pid,stat,etime,args -p
  fail "the shares never showed"
fi

listing=$(net_listing "$c")
expected="net workgroup $workgroup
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
