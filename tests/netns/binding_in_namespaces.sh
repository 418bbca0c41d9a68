#!/usr/bin/env bash
# Whole terminal peers on two hosts (network namespaces on a bridge) with the default broadcast list
# (255.255.255.255) and Setings/Connection/Binding set to the host's own address on its eth0, as the start
# failure message tells users to do. Choosing the interface must not cut a peer off: both hosts see each
# other in the user list and chat on #Main each way, in broadcast and multicast mode, with the Binding left
# alone as well, and with a second copy on other ports on each host at the same time. Needs root
# (ip netns); skips otherwise.
# Usage: binding_in_namespaces.sh PROGRAM_DIR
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
subnet=10.79.0
work=$(mktemp -d)
pids=()
peers=()

cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for h in "${hosts[@]}" "$sw"; do ip netns del "$h" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done; exit 1; }

make_bridge "$sw" "$subnet" "${hosts[@]}"

# start_peer CASE HOST N TYPE PORT BINDING: peer CASE-N on HOST (the N-th host, address $subnet.N) with the
# default broadcast list; BINDING "own" sets the Binding to the host's address, "alone" leaves it out.
start_peer() {
  local case=$1 h=$2 n=$3 type=$4 port=$5 binding=$6 id=$1-$3 bind=
  local home=$work/$id
  mkdir -p "$home"
  [ "$binding" = own ] && bind="<Binding>$subnet.$n</Binding>"
  printf '<VelkChat><Setings><Connection><Type>%s</Type><UDPPort>%s</UDPPort><TCPPort>%s</TCPPort>%s</Connection></Setings></VelkChat>' \
    "$type" "$port" $((port + 1)) "$bind" >"$home/VELKOptions.xml"
  mkfifo "$work/$id.in"
  ip netns exec "$h" unshare --uts sh -c 'hostname "$1"; shift; exec "$@"' _ "host$n" \
    "$cli" --home "$home" <"$work/$id.in" >"$work/$id.out" 2>&1 &
  pids+=($!)
  local fd
  exec {fd}>"$work/$id.in"
  eval "in_${id//-/_}=$fd"
  peers+=("$id")
  for _ in $(seq 100); do grep -q running "$work/$id.out" && break; sleep 0.1; done
  grep -q running "$work/$id.out" || fail "peer $id did not start"
}

send() { local fd; eval "fd=\$in_${1//-/_}"; shift; printf '%s\n' "$*" >&"$fd"; }

wait_line() {
  local id=$1 pattern=$2
  for _ in $(seq 100); do grep -qF -- "$pattern" "$work/$id.out" && return 0; sleep 0.1; done
  fail "$id never printed: $pattern"
}

count() { grep -cF -- "$2" "$work/$1.out" || true; }

# The user list of a peer settles after the answers to its announcement: ask until it shows both hosts.
wait_users() {
  local id=$1
  for _ in $(seq 50); do
    send "$id" "::users"
    sleep 0.2
    if [ "$(grep 'Utilizatori:' "$work/$id.out" | tail -n 1)" = "Utilizatori:2" ] &&
      grep -qF "$(printf '\thost1\t')" "$work/$id.out" && grep -qF "$(printf '\thost2\t')" "$work/$id.out"; then
      return 0
    fi
  done
  fail "$id does not list both hosts"
}

stop_peers() {
  local id fd
  for id in "${peers[@]}"; do eval "fd=\$in_${id//-/_}"; exec {fd}>&-; done
  for p in "${pids[@]}"; do wait "$p" || fail "a peer exited with status $?"; done
  pids=()
  peers=()
  rm -f "$work"/*.in
}

# check CASE: the two peers of CASE chat both ways, each line shown once, and list each other.
check() {
  local case=$1 n line
  send "$case-1" "hello from one $case"
  send "$case-2" "hello from two $case"
  for n in 1 2; do
    wait_line "$case-$n" "[#Main] <host1> hello from one $case"
    wait_line "$case-$n" "[#Main] <host2> hello from two $case"
  done
  for n in 1 2; do
    wait_users "$case-$n"
    for line in "<host1> hello from one $case" "<host2> hello from two $case"; do
      [ "$(count "$case-$n" "$line")" -eq 1 ] || fail "$case-$n showed \"$line\" $(count "$case-$n" "$line") times"
    done
  done
}

# A Binding that did not hold falls back to every interface: make sure the test did not pass that way.
check_binding_kept() {
  local case=$1 n
  for n in 1 2; do
    grep -qF "<Binding>$subnet.$n</Binding>" "$work/$case-$n/VELKOptions.xml" ||
      fail "$case-$n did not keep its Binding: $(cat "$work/$case-$n/VELKOptions.xml")"
  done
}

# Broadcast mode bound to the host's address, with a second copy on other ports on each host.
for n in 1 2; do
  start_peer bc "${hosts[n - 1]}" $n 0 7550 own
  start_peer cp "${hosts[n - 1]}" $n 0 7560 own
done
check bc
check cp
for n in 1 2; do
  [ "$(count "bc-$n" "hello from one cp")" -eq 0 ] || fail "bc-$n heard the copy on other ports"
  [ "$(count "cp-$n" "hello from one bc")" -eq 0 ] || fail "cp-$n heard the copy on other ports"
done
stop_peers
check_binding_kept bc
check_binding_kept cp

# Broadcast mode with the Binding left alone.
for n in 1 2; do start_peer any "${hosts[n - 1]}" $n 0 7550 alone; done
check any
stop_peers

# Multicast mode bound to the host's address.
for n in 1 2; do start_peer mc "${hosts[n - 1]}" $n 1 7550 own; done
check mc
stop_peers
check_binding_kept mc

echo OK
