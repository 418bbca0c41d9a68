#!/usr/bin/env bash
# The message board between whole terminal peers on two hosts (network namespaces on a bridge), with the
# settings a user would have: no settings file at all. A sets its board entry; B starts later and lists it.
# Needs root (ip netns); skips otherwise.
# Usage: board_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/bridge.sh"
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! ip netns list >/dev/null 2>&1; then
  echo "SKIP: needs root and iproute2 to create network namespaces"
  exit 77
fi

tag=vb$$
sw=${tag}sw
hosts=(${tag}a ${tag}b)
work=$(mktemp -d)
pids=()

cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for h in "${hosts[@]}" "$sw"; do ip netns del "$h" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done; exit 1; }

make_bridge "$sw" 10.78.0 "${hosts[@]}"

start_peer() {
  local h=$1
  mkdir -p "$work/$h"
  mkfifo "$work/$h.in"
  ip netns exec "$h" unshare --uts sh -c 'hostname "$1"; shift; exec "$@"' _ "host-$h" \
    "$cli" --home "$work/$h" <"$work/$h.in" >"$work/$h.out" 2>&1 &
  pids+=($!)
  exec {fd}>"$work/$h.in"
  eval "in_$h=$fd"
  for _ in $(seq 100); do grep -q running "$work/$h.out" && break; sleep 0.1; done
  grep -q running "$work/$h.out" || fail "peer $h did not start"
}

send() { local h=$1; shift; local fd; eval "fd=\$in_$h"; printf '%s\n' "$*" >&"$fd"; }

wait_line() {
  local h=$1 pattern=$2
  for _ in $(seq 100); do grep -qF -- "$pattern" "$work/$h.out" && return 0; sleep 0.1; done
  fail "$h never printed: $pattern"
}

a=${hosts[0]} b=${hosts[1]}

start_peer "$a"
send "$a" "::page 1"
send "$a" "Vand bicicleta [b]aproape noua[/b]"
# A's own datagram comes back and makes its entry.
wait_line "$a" "[board] host-$a/host-$a"

start_peer "$b"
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

for h in "$a" "$b"; do local_fd=; eval "local_fd=\$in_$h"; exec {local_fd}>&-; done
for p in "${pids[@]}"; do wait "$p" || fail "a peer exited with status $?"; done
pids=()
echo OK
