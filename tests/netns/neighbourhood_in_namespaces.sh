#!/usr/bin/env bash
# The network list against a real Samba server. One host runs smbd and nmbd as the master browser of its
# workgroup, with two disk shares and a printer share, and a terminal peer; a terminal peer on a second
# host, with the settings a user would have, shows with ::net the workgroup, the computer (marked as a chat
# user's) and the two disk shares, and never the printer. Needs root (ip netns) and Samba; skips otherwise.
# Usage: neighbourhood_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
if ! PATH=$PATH:/usr/sbin command -v smbd >/dev/null || ! PATH=$PATH:/usr/sbin command -v nmbd >/dev/null; then
  echo "SKIP: needs smbd and nmbd (the samba package)"
  exit 77
fi
export PATH=$PATH:/usr/sbin
. "$(dirname "$0")/clipeers.sh"
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

s=nb$$s c=nb$$c
# libsmbclient keeps what it resolved, by address, in a cache of the machine for some minutes: a subnet of
# this run's own keeps an earlier run's answers out.
export PEER_SUBNET=10.$((100 + $$ % 100)).$((($$ / 100) % 250))
netns_peers nb$$ "$s" "$c"
stop_samba() {
  # Everything left in the server's namespace is ours (smbd forks a process per connection).
  ip netns pids "$s" 2>/dev/null | xargs -r kill -KILL 2>/dev/null || true
}
trap 'stop_samba; cleanup_peers' EXIT

# NetBIOS names are found by broadcasts to the subnet's broadcast address, which a LAN has.
i=0
for h in "$s" "$c"; do
  i=$((i + 1))
  ip -n "$h" addr del "$subnet.$i/24" dev eth0
  ip -n "$h" addr add "$subnet.$i/24" brd + dev eth0
  ip -n "$h" route replace default dev eth0
done

# The server's NetBIOS name is its peer's host name in capitals, as Samba would take it from the system.
# Names differ from run to run too, for the same cache.
server=$(echo "host-$s" | tr a-z A-Z)
workgroup=WG$$
smb=$work/samba
# An anonymous session's server process runs as nobody and reads the browse list from these folders.
chmod 755 "$work"
mkdir -p "$smb"/{lock,state,cache,private,run,log,docs,music,spool}
cat >"$smb/smb.conf" <<CONF
[global]
  workgroup = $workgroup
  netbios name = $server
  server string = VelkChat test server
  server role = standalone server
  interfaces = eth0
  bind interfaces only = yes
  server min protocol = NT1
  local master = yes
  preferred master = yes
  domain master = yes
  os level = 65
  map to guest = Bad User
  guest account = nobody
  restrict anonymous = 0
  lock directory = $smb/lock
  state directory = $smb/state
  cache directory = $smb/cache
  private dir = $smb/private
  pid directory = $smb/run
  ncalrpc dir = $smb/run/ncalrpc
  binddns dir = $smb/private/bind-dns
  log file = $smb/log/%m.log
  log level = 1
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  usershare path =
  multicast dns register = no

[docs]
  path = $smb/docs
  guest ok = yes
  read only = yes
[music]
  path = $smb/music
  guest ok = yes
  read only = yes
[laser]
  path = $smb/spool
  printable = yes
  guest ok = yes
  print command = /bin/true
  lpq command = /bin/true
  lprm command = /bin/true
CONF
ip netns exec "$s" smbd --foreground --no-process-group --configfile="$smb/smb.conf" >"$smb/smbd.out" 2>&1 &
ip netns exec "$s" nmbd --foreground --no-process-group --configfile="$smb/smb.conf" >"$smb/nmbd.out" 2>&1 &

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
for _ in $(seq 90); do
  send "$c" "/refresh_net"
  sleep 1
  send "$c" "::net"
  sleep 1
  grep -qF -- "$share" "$work/$c.out" && break
done
grep -qF -- "$share" "$work/$c.out" || { cat "$smb"/log/*.log; fail "the shares never showed"; }

# The last complete listing, from its workgroup line to its count.
send "$c" "::net"
sleep 1
listing=$(awk '/^net workgroup /{block=""; on=1} on{block=block $0 "\n"} /^net Computere:/{if (on) last=block; on=0} END{printf "%s", last}' "$work/$c.out" | sed 's/ (browsing)$//')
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
