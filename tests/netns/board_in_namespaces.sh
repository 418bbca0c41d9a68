#!/usr/bin/env bash
# The message board between whole terminal peers on two hosts (network namespaces on a bridge), with the
# settings a user would have: no settings file at all. A sets its board entry; B starts later and lists it.
# Needs root (ip netns); skips otherwise.
# Usage: board_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/clipeers.sh"
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

a=vb$$a b=vb$$b
netns_peers vb$$ "$a" "$b"

start_peer "$a"
wait_line "$a" running
send "$a" "::page 1"
send "$a" "Vand bicicleta [b]aproape noua[/b]"
# A's own datagram comes back and makes its entry.
wait_line "$a" "[board] host-$a/host-$a"

start_peer "$b"
wait_line "$b" running
wait_line "$b" "[board] host-$a/host-$a"
send "$b" "::board"
wait_line "$b" "Mesaje [1]"
grep -qF "$(printf 'host-%s\thost-%s\t' "$a" "$a")" "$work/$b.out" || fail "b does not list a's entry"
grep "^host-$a" "$work/$b.out" | grep -qF "Vand bicicleta aproape noua" || fail "b lists another text"

# A blank line on the board page deletes the entry on both hosts.
send "$a" " "
wait_line "$b" "[board] removed host-$a"
send "$b" "::board"
wait_line "$b" "Mesaje [0]"

stop_peers
echo OK
