#!/usr/bin/env bash
# Whole terminal peers on separate hosts: three network namespaces joined by veth pairs to a bridge that
# lives in a fourth. Each peer runs with default settings except the connection type, so broadcast mode uses
# the real limited broadcast 255.255.255.255. Needs root (ip netns); skips otherwise.
# Usage: peers_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/bridge.sh"
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! ip netns list >/dev/null 2>&1; then
  echo "SKIP: needs root and iproute2 to create network namespaces"
  exit 77
fi

tag=vc$$
sw=${tag}sw
hosts=(${tag}a ${tag}b ${tag}c)
work=$(mktemp -d)
pids=()

cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for h in "${hosts[@]}" "$sw"; do ip netns del "$h" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done; exit 1; }

make_bridge "$sw" 10.77.0 "${hosts[@]}"

# Starts one peer per host with the given connection type; its output goes to $work/NAME.out.
start_peers() {
  local type=$1
  pids=()
  for h in "${hosts[@]}"; do
    mkdir -p "$work/$type/$h"
    printf '<VelkChat><Setings><Connection><Type>%s</Type></Connection></Setings></VelkChat>' "$type" \
      >"$work/$type/$h/VELKOptions.xml"
    mkfifo "$work/$h.in"
    # Each host has a name of its own: peers are told apart by their computer names.
    ip netns exec "$h" unshare --uts sh -c 'hostname "$1"; shift; exec "$@"' _ "host-$h" \
      "$cli" --home "$work/$type/$h" --trace <"$work/$h.in" >"$work/$h.out" 2>&1 &
    pids+=($!)
    exec {fd}>"$work/$h.in"
    eval "in_$h=$fd"
  done
  for h in "${hosts[@]}"; do
    for _ in $(seq 100); do grep -q running "$work/$h.out" && break; sleep 0.1; done
    grep -q running "$work/$h.out" || fail "peer $h did not start"
  done
}

send() { local h=$1; shift; local fd; eval "fd=\$in_$h"; printf '%s\n' "$*" >&"$fd"; }

wait_line() {
  local h=$1 pattern=$2
  for _ in $(seq 100); do grep -qF -- "$pattern" "$work/$h.out" && return 0; sleep 0.1; done
  fail "$h never printed: $pattern"
}

count() { grep -cF -- "$2" "$work/$1.out" || true; }

stop_peers() {
  for h in "${hosts[@]}"; do local fd; eval "fd=\$in_$h"; exec {fd}>&-; done
  for p in "${pids[@]}"; do wait "$p" || fail "a peer exited with status $?"; done
  pids=()
  rm -f "$work"/*.in
}

a=${hosts[0]} b=${hosts[1]} c=${hosts[2]}

for type in 0 1; do
  start_peers "$type"
  send "$a" "::raw TEXT0hello from a"
  for h in "$a" "$b" "$c"; do wait_line "$h" "TEXT0hello from a"; done
  # The same send once more must show twice: the duplicate filter keys on the sealed text, not the content.
  send "$b" "::raw TEXT0marker"
  for h in "$a" "$b" "$c"; do wait_line "$h" "TEXT0marker"; done
  for h in "$a" "$b" "$c"; do
    [ "$(count "$h" "TEXT0hello from a")" -eq 1 ] || fail "type $type: $h dispatched the line $(count "$h" "TEXT0hello from a") times"
  done
  grep -q "recv 10.77.0.1 " "$work/$b.out" || fail "type $type: source address of a not seen by b"

  # Typed lines: a chat line and a nick change, as a user at the terminal would.
  send "$a" "hi there"
  wait_line "$b" "[#Main] <host-$a> hi there"
  send "$c" "/nick Ana"
  wait_line "$a" "host-$c si-a schimbat porecla: Ana"

  # A password channel: the password prompt is answered by the next input line.
  send "$a" "/join @team"
  send "$a" "secret"
  wait_line "$a" "[@team] "
  send "$b" "/join @team"
  send "$b" "secret"
  wait_line "$a" "host-$b a intrat in canalul  @team"
  send "$b" "psst"
  wait_line "$a" "[@team] <host-$b> psst"
  [ "$(count "$c" "secret")" -eq 0 ] || fail "the password went out as a chat line"

  # Presence: every peer lists all three hosts, itself included.
  for h in "$a" "$b" "$c"; do
    send "$h" "::users"
    wait_line "$h" "Utilizatori:"
    for other in "$a" "$b" "$c"; do
      grep -qF "$(printf '\thost-%s\t' "$other")" "$work/$h.out" || fail "type $type: $h does not list $other"
    done
    grep -qF "Utilizatori:3" "$work/$h.out" || fail "type $type: $h does not count three users"
  done

  if [ "$type" = 1 ]; then
    # Targeted multicast: only the addressee opens it.
    send "$c" "::whoami"
    wait_line "$c" "me "
    id_c=$(grep '^me ' "$work/$c.out" | awk '{print $3}')
    send "$a" "::rawto $id_c TEXT0for c only"
    wait_line "$c" "TEXT0for c only"
    send "$b" "::raw TEXT0marker2"
    for h in "$a" "$b" "$c"; do wait_line "$h" "TEXT0marker2"; done
    [ "$(count "$b" "for c only")" -eq 0 ] || fail "b opened a datagram addressed to c"
    [ "$(count "$a" "for c only")" -eq 0 ] || fail "a opened a datagram addressed to c"
  fi
  stop_peers
done

echo OK
