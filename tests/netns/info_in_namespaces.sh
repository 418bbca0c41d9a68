#!/usr/bin/env bash
# An information request between two terminal peers on separate hosts (network namespaces on a bridge), with
# the settings a user would have: the asker prints the answer's fields, the card, and where the other's
# picture was stored. Needs root (ip netns); skips otherwise.
# Usage: info_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/clipeers.sh"
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

a=vi$$a b=vi$$b
netns_peers vi$$ "$a" "$b"

# b has a picture of its own (a 40 x 30 JPEG).
mkdir -p "$work/$b"
echo '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcUFhYaHSUfGhsjHBYWICwgIyYnKSopGR8tMC0oMCUoKSj/2wBDAQcHBwoIChMKChMoGhYaKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCj/wAARCAAeACgDASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAf/xAAYEAADAQEAAAAAAAAAAAAAAAAAFWICYf/EABgBAQADAQAAAAAAAAAAAAAAAAAEBQcI/8QAGhEBAAEFAAAAAAAAAAAAAAAAABYCExRRYv/aAAwDAQACEQMRAD8AjaaQmkpCaQmk0aXdImOm6aQmkpCaQmkS7ox03TSCkJpAl3RjqSmkJpKKsxwLMcOYZVVtc2E6TSE0lFWY4FmOCVVbLCdJpBRVmOASqrZYf//Z' | base64 -d >"$work/$b/VELKAvatar.jpg"

start_peer "$a"
start_peer "$b"
for h in "$a" "$b"; do wait_line "$h" "running"; done
for _ in $(seq 100); do
  send "$a" "::users"
  grep -qF "$(printf '\thost-%s\t' "$b")" "$work/$a.out" && break
  sleep 0.1
done
grep -qF "$(printf '\thost-%s\t' "$b")" "$work/$a.out" || fail "a never listed b"

send "$a" "::info host-$b"
wait_line "$a" "info host-$b: "
grep -F "info host-$b: " "$work/$a.out" | grep -qF "| v1.0.0 Build 438 |" || fail "no version in: $(grep -F "info host-$b" "$work/$a.out")"
wait_line "$a" "card host-$b: "
stored=$work/$a/Avatars/host-${b}_host-${b}.jpg
wait_line "$a" "avatar host-$b $stored"
[ "$(head -c 2 "$stored" | od -An -tx1 | tr -d ' ')" = ffd8 ] || fail "the stored picture is no JPEG"

stop_peers
echo OK
