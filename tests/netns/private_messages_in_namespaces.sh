#!/usr/bin/env bash
# A private message between two terminal peers on separate hosts (network namespaces on a bridge), with the
# settings a user would have: one sends with /msg, the other prints it, the first prints the confirmation.
# Needs root (ip netns); skips otherwise.
# Usage: private_messages_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/clipeers.sh"
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

a=vp$$a b=vp$$b
netns_peers vp$$ "$a" "$b"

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

stop_peers
echo OK
