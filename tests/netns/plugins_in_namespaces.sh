#!/usr/bin/env bash
# The ping sample plugin in a whole terminal peer on one host answering a peer on another host (network
# namespaces on a bridge), with the settings a user would have: the only setting written is the plugin's
# enable flag. Needs root (ip netns); skips otherwise.
# Usage: plugins_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/clipeers.sh"
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli
[ -f "$progdir/Plugins/ping.so" ] || { echo "FAIL: $progdir/Plugins/ping.so is not built"; exit 1; }

a=vp$$a b=vp$$b
netns_peers vp$$ "$a" "$b"

mkdir -p "$work/$a/Plugins"
cp "$progdir/Plugins/ping.so" "$work/$a/Plugins/"
printf '<VelkChat><Setings><Plugins><Plugin name="ping.so">True</Plugin></Plugins></Setings></VelkChat>' \
  >"$work/$a/VELKOptions.xml"

start_peer "$a"
wait_line "$a" running
send "$a" "::plugins"
wait_line "$a" "plugins 1 loaded of 1"
grep -qF "$(printf '0\tloaded\tping.so\tPing\tVelkChat samples')" "$work/$a.out" || fail "a does not list ping"

start_peer "$b" --json
wait_line "$b" running
wait_line "$b" "\"computer\":\"host-$a\""
send "$b" "!ping"
wait_line "$b" '"text":"pong"'
grep '"text":"pong"' "$work/$b.out" | grep -qF "host-$a" || fail "the pong is not a's"

# Switched off, it answers no more: a marker line after the second ping shows the pong would have come.
send "$a" "::plugin off ping.so"
send "$a" "::plugins"
wait_line "$a" "plugins 0 loaded of 1"
send "$b" "!ping"
# A printed the second ping: a pong would have left right after it, before the marker A sends next.
for _ in $(seq 100); do [ "$(grep -c '> !ping$' "$work/$a.out")" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c '> !ping$' "$work/$a.out")" -ge 2 ] || fail "a never printed the second ping"
send "$a" "after the second ping"
wait_line "$b" "after the second ping"
[ "$(grep -c '"text":"pong"' "$work/$b.out")" -eq 1 ] || fail "a disabled plugin still answered"

stop_peers
grep -q '<Plugin name="ping.so">False</Plugin>' "$work/$a/VELKOptions.xml" || fail "the switch was not saved"
echo OK
