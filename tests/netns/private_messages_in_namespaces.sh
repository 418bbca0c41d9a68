#!/usr/bin/env bash
# A private message between two terminal peers on separate hosts (network namespaces on a bridge), with the
# settings a user would have: one sends with /msg, the other prints it, the first prints the confirmation.
# Needs root (ip netns); skips otherwise.
# Usage: private_messages_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/bridge.sh"
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! ip netns list >/dev/null 2>&1; then
  echo "SKIP: needs root and iproute2 to create network namespaces"
  exit 77
fi

tag=vp$$
sw=${tag}sw
a=${tag}a
b=${tag}b
work=$(mktemp -d)
pids=()

cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for h in "$a" "$b" "$sw"; do ip netns del "$h" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done; exit 1; }

make_bridge "$sw" 10.78.0 "$a" "$b"

# One peer per host on an empty program folder (every setting at its default); b prints JSON.
start_peer() {
  local h=$1
  shift
  mkdir -p "$work/$h"
  mkfifo "$work/$h.in"
  ip netns exec "$h" unshare --uts sh -c 'hostname "$1"; shift; exec "$@"' _ "host-$h" \
    "$cli" --home "$work/$h" "$@" <"$work/$h.in" >"$work/$h.out" 2>&1 &
  pids+=($!)
  local fd
  exec {fd}>"$work/$h.in"
  eval "in_$h=$fd"
}

send() { local h=$1; shift; local fd; eval "fd=\$in_$h"; printf '%s\n' "$*" >&"$fd"; }

wait_line() {
  local h=$1 pattern=$2
  for _ in $(seq 100); do grep -qF -- "$pattern" "$work/$h.out" && return 0; sleep 0.1; done
  fail "$h never printed: $pattern"
}

start_peer "$a"
start_peer "$b" --json
for h in "$a" "$b"; do wait_line "$h" "running"; done
# Both know each other before anything is addressed by name.
for _ in $(seq 100); do
  send "$a" "::users"
  grep -qF "$(printf '\thost-%s\t' "$b")" "$work/$a.out" && break
  sleep 0.1
done
grep -qF "$(printf '\thost-%s\t' "$b")" "$work/$a.out" || fail "a never listed b"

send "$a" "/msg host-$b [b]hello[/b] <b>"
wait_line "$b" '"type":"privateMessage"'
line=$(grep -F '"type":"privateMessage"' "$work/$b.out" | head -1)
for part in '"nick":"host-'"$a"'"' '"computer":"host-'"$a"'"' '"ip":"10.78.0.1"' '"kind":"MSEG"' \
  '"text":"[b]hello[/b] <b>"' "Mesaj primit la" '&lt;b&gt;' '"caption":"Mesaj Privat de la host-'"$a"' {host-'"$a"'}"'; do
  grep -qF -- "$part" <<<"$line" || fail "b's message lacks $part: $line"
done
logon=$(ip netns exec "$a" sh -c 'id -un')
grep -qF "\"logon\":\"$logon\"" <<<"$line" || fail "b's message lacks the logon $logon"
wait_line "$a" "host-$b a primit mesajul. host-$b este \"Aici\""
wait_line "$a" "Mesaj--> [ host-$b ] : hello <b>"

# And back, to the plain terminal.
send "$b" "/msg host-$a hi back"
wait_line "$a" "pm host-$b/host-$b/$logon 10.78.0.2: hi back"
wait_line "$b" '"type":"confirmation"'

for h in "$a" "$b"; do local_fd=; eval "local_fd=\$in_$h"; exec {local_fd}>&-; done
for p in "${pids[@]}"; do wait "$p" || fail "a peer exited with status $?"; done
pids=()
echo OK
