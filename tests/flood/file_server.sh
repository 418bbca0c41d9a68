#!/usr/bin/env bash
# The file server of one terminal peer under pressure (network namespaces on a bridge): a third host keeps
# IDLE connections that send nothing and HALF that send part of a request open to it for SECONDS, opening
# each again as soon as the server drops it. Meanwhile a real peer fetches an offered file: the download
# must succeed with the right bytes, and once the pressure ends the server's open descriptors must come back
# to what they were before. Prints the figures.
# Needs root (ip netns); skips otherwise.
# Usage: file_server.sh PROGRAM_DIR VELKHOLD
# Environment: VELK_HOLD_SECONDS (10), VELK_HOLD_IDLE (1000), VELK_HOLD_HALF (100), VELK_HOLD_SOURCES (100:
#              the connections come from that many addresses of the third host, more than the server keeps)
set -euo pipefail
. "$(dirname "$0")/common.sh"
progdir=$(realpath "$1")
hold=$(realpath "$2")
seconds=${VELK_HOLD_SECONDS:-10}
idle=${VELK_HOLD_IDLE:-1000}
half=${VELK_HOLD_HALF:-100}
sources=${VELK_HOLD_SOURCES:-100}
cli=$progdir/velkchat-cli

needs_root
a=vh$$a b=vh$$b c=vh$$c
flood_hosts vh$$ "$a" "$b" "$c"
for i in $(seq 0 $((sources - 1))); do echo "addr add $subnet.$((10 + i))/24 dev eth0"; done | ip -n "$c" -batch -

start_cli() { # host, options...: a terminal peer named host-HOST fed through a FIFO
  local h=$1
  shift
  mkfifo "$work/$h.in"
  ip netns exec "$h" unshare --uts sh -c 'hostname "$1"; shift; exec "$@"' _ "host-$h" \
    "$cli" --home "$work/$h" "$@" <"$work/$h.in" >"$work/$h.out" 2>&1 &
  pids+=($!)
  eval "pid_$h=$!"
  local fd
  exec {fd}>"$work/$h.in"
  eval "in_$h=$fd"
}
send() { local h=$1 fd; shift; eval "fd=\$in_$h"; printf '%s\n' "$*" >&"$fd"; }
printed() { grep -qF -- "$2" "$work/$1.out"; }

start_cli "$a"
start_cli "$b" --download-dir "$work/got"
eval "server=\$pid_$a"
wait_for 20 printed "$a" "host-$b a intrat in retea" || fail "a never saw b arrive"

head -c 3000001 /dev/urandom >"$work/offer.bin"
send "$a" "::offer * $work/offer.bin"
wait_for 20 printed "$b" "Fisier nou in inbox: offer.bin" || fail "b never got the offer"
send "$b" "::inbox"
wait_for 10 printed "$b" "Inbox {1}" || fail "b listed no inbox"
id=$(awk -F'\t' '$2 == "offer.bin" { print $1; exit }' "$work/$b.out")
[ -n "$id" ] || fail "b's inbox lacks offer.bin"

fds_before=$(fd_count "$server")
sockets_before=$(socket_count "$server")
ip netns exec "$c" "$hold" --to "$subnet.1" --port 7551 --from "$subnet.10" --sources "$sources" \
  --idle "$idle" --half "$half" --seconds "$seconds" >"$work/hold.out" 2>&1 &
holder=$!
pids+=($holder)
fds_max=$fds_before
under_pressure() {
  local n
  n=$(fd_count "$server")
  [ "$n" -gt "$fds_max" ] && fds_max=$n
  [ "$n" -gt $((fds_before + 100)) ]
}
wait_for 10 under_pressure || fail "the holder never got its connections in ($(cat "$work/hold.out"))"

started=$(date +%s%3N)
send "$b" "::get $id"
done_or_failed() { grep -qE "^download $id (complete|short|unavailable|cancelled|failed)" "$work/$b.out"; }
while ! done_or_failed; do
  kill -0 "$holder" 2>/dev/null || break
  n=$(fd_count "$server")
  [ "$n" -gt "$fds_max" ] && fds_max=$n
  sleep 0.1
done
kill -0 "$holder" 2>/dev/null || fail "the download did not end while the connections were held"
took=$(($(date +%s%3N) - started))
grep -qF "download $id complete $work/got/offer.bin" "$work/$b.out" ||
  fail "the download failed: $(grep "^download $id" "$work/$b.out")"
cmp -s "$work/offer.bin" "$work/got/offer.bin" || fail "the copy differs"
while kill -0 "$holder" 2>/dev/null; do
  n=$(fd_count "$server")
  [ "$n" -gt "$fds_max" ] && fds_max=$n
  sleep 0.2
done
wait "$holder" || fail "velkhold failed: $(cat "$work/hold.out")"

back() { [ "$(socket_count "$server")" -le "$sockets_before" ]; }
wait_for 10 back || fail "sockets leaked: $sockets_before before, $(socket_count "$server") after"
kill -0 "$server" 2>/dev/null || fail "the server's peer ended"

cat "$work/hold.out"
printf 'download of 3 MB under pressure: %d ms\n' "$took"
printf 'server descriptors: %d before, %d at most while held, %d after (sockets: %d before, %d after)\n' \
  "$fds_before" "$fds_max" "$(fd_count "$server")" "$sockets_before" "$(socket_count "$server")"
echo OK
