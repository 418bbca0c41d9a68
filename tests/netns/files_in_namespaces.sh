#!/usr/bin/env bash
# A file offered from one terminal peer to another on separate hosts (network namespaces on a bridge), with
# the settings a user would have: b lists its inbox, fetches the file with ::get over TCP from a's file
# server, the copy has the same checksum, and a prints the receipt.
# Needs root (ip netns); skips otherwise.
# Usage: files_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/clipeers.sh"
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

a=vf$$a b=vf$$b
netns_peers vf$$ "$a" "$b"

start_peer "$a"
start_peer "$b" --download-dir "$work/got"
for h in "$a" "$b"; do wait_line "$h" "running"; done
for _ in $(seq 100); do
  send "$a" "::users"
  grep -qF "$(printf '\thost-%s\t' "$b")" "$work/$a.out" && break
  sleep 0.1
done
grep -qF "$(printf '\thost-%s\t' "$b")" "$work/$a.out" || fail "a never listed b"

# Larger than one block, with an odd tail.
head -c 3000001 /dev/urandom >"$work/offer.bin"
send "$a" "::offer host-$b $work/offer.bin"
wait_line "$a" "Fisierul offer.bin a fost trimis catre host-$b"
wait_line "$b" "Fisier nou in inbox: offer.bin"
send "$b" "::inbox"
wait_line "$b" "Inbox {1}"
id=$(awk -F'\t' '$2 == "offer.bin" && $3 == "3000001" { print $1; exit }' "$work/$b.out")
[ -n "$id" ] || fail "b's inbox lacks offer.bin"
send "$b" "::get $id"
wait_line "$b" "download $id complete $work/got/offer.bin"
grep -qE "^progress $id \[.*\]\[100%\]" "$work/$b.out" || fail "b printed no progress up to 100%"
[ "$(sha256sum <"$work/offer.bin")" = "$(sha256sum <"$work/got/offer.bin")" ] || fail "the copy differs"
wait_line "$a" "host-$b a primit fisierul: offer.bin"

stop_peers
echo OK
