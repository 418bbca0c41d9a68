#!/usr/bin/env bash
# Pop-up messages of the messenger bridge between terminal peers on separate hosts (network namespaces on a
# bridge) with default settings: two run as root and also listen on the NetBIOS datagram port, one runs as
# nobody and has only the unprivileged port; a fourth host only captures what arrives on port 138 and
# reads it as a Windows machine would. A message to a computer, to everybody and to a workgroup.
# Needs root (ip netns); skips otherwise.
# Usage: winpopup_in_namespaces.sh PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/clipeers.sh"
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

a=vw$$a b=vw$$b c=vw$$c d=vw$$d
netns_peers vw$$ "$a" "$b" "$c" "$d"
# Names nobody knows are looked up quickly: a resolver on the host's own loopback, where none answers.
for h in "$a" "$b" "$c"; do
  mkdir -p "/etc/netns/$h"
  printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"/etc/netns/$h/resolv.conf"
done
trap 'cleanup_peers; for h in "$a" "$b" "$c"; do rm -rf "/etc/netns/$h"; done; rmdir /etc/netns 2>/dev/null || true' EXIT

# Host d: what a Windows machine's datagram service would get, decoded by a reader of its own.
cat >"$work/capture.py" <<'EOF'
import socket, struct, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("0.0.0.0", 138))
print("bound", flush=True)
data, source = s.recvfrom(70000)
def name(pos):
    assert data[pos] == 32, "name length"
    raw = bytes(((data[pos + 1 + 2 * i] - 65) << 4) | (data[pos + 2 + 2 * i] - 65) for i in range(16))
    assert data[pos + 33] == 0, "scope"
    return raw[:15].rstrip(b" \0").decode(), raw[15], pos + 34
kind, flags, _, ip, port, length, offset = struct.unpack(">BBHIHHH", data[:14])
assert flags & 3 == 2 and offset == 0 and length == len(data) - 14, "header"
src, src_suffix, pos = name(14)
dst, dst_suffix, pos = name(pos)
smb = data[pos:]
assert smb[:5] == b"\xffSMB\x25" and smb[32] == 17 and smb[59] == 3, "transaction"
opcode, priority, klass, count = struct.unpack("<HHHH", smb[61:69])
data_count, data_offset = struct.unpack("<HH", smb[55:59])
slot = smb[69:smb.index(b"\0", 69)].decode()
message = smb[data_offset:data_offset + data_count]
print("kind=%#x source=%s<%02x> ip=%s port=%d destination=%s<%02x> opcode=%d class=%d slot=%s"
      % (kind, src, src_suffix, socket.inet_ntoa(struct.pack(">I", ip)), port, dst, dst_suffix, opcode,
         klass, slot))
print("message=" + repr(message))
sys.stdout.flush()
EOF
ip netns exec "$d" python3 "$work/capture.py" >"$work/$d.out" 2>&1 &
pids+=($!)
wait_line "$d" "bound"

start_peer "$a"
start_peer "$b" --json
# Host c runs as nobody: port 138 stays closed to it.
chmod 755 "$work"
mkdir -p "$work/$c"
chown 65534:65534 "$work/$c"
printf '#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups "%s" "$@"\n' "$cli" >"$work/nobody"
chmod 755 "$work/nobody"
cli=$work/nobody start_peer "$c"
for h in "$a" "$b" "$c"; do wait_line "$h" "running"; done
for _ in $(seq 100); do
  send "$a" "::users"
  grep -qF "$(printf '\thost-%s\t' "$b")" "$work/$a.out" && grep -qF "$(printf '\thost-%s\t' "$c")" "$work/$a.out" && break
  sleep 0.1
done
grep -qF "$(printf '\thost-%s\t' "$b")" "$work/$a.out" || fail "a never listed b"

# To one computer, by the name the user list knows.
send "$a" "::winpopup host-$b [b]Salut[/b] <b> for-b-only"
wait_line "$b" '"kind":"WINPOPUP"'
line=$(grep -F '"kind":"WINPOPUP"' "$work/$b.out" | head -1)
for part in '"type":"privateMessage"' '"nick":"host-'"$a"' {host-'"$a"'}"' '"text":"[b]Salut[/b] <b> for-b-only"' \
  '"caption":"Mesaj Messenger de la  host-'"$a"' {host-'"$a"'}"' '&lt;b&gt;' '"logon":""' '"ip":""'; do
  grep -qF -- "$part" <<<"$line" || fail "b's message lacks $part: $line"
done

# To everybody: the root copies get it on both ports and show it once; the unprivileged one gets it too,
# and host d reads it off port 138.
send "$b" "::winpopup * to everybody"
wait_line "$a" "winpopup host-$b {host-$b}: to everybody"
wait_line "$c" "winpopup host-$b {host-$b}: to everybody"
wait_line "$d" "message="
grep -qF "kind=0x12 source=HOST-${b^^}<00> ip=10.78.0.2 port=138 destination=*<00> opcode=1 class=2 slot=\\MAILSLOT\\MESSNGR" \
  "$work/$d.out" || fail "host d read: $(cat "$work/$d.out")"
grep -qF "message=b'host-$b {host-$b}\\x00*\\x00to everybody'" "$work/$d.out" || fail "host d read: $(cat "$work/$d.out")"

# The unprivileged copy reaches a root one by its computer name, and is reached by it.
send "$c" "::winpopup host-$a from nobody"
wait_line "$a" "winpopup host-$c {host-$c}: from nobody"
send "$a" "::winpopup host-$c back to nobody"
wait_line "$c" "winpopup host-$a {host-$a}: back to nobody"

# A name no one can locate is a workgroup: every copy hears it.
send "$c" "::winpopup BIROU to the group"
wait_line "$a" "winpopup host-$c {host-$c}: to the group"
wait_line "$b" '"text":"to the group"'

# Whatever arrived twice (both ports of a root copy) showed once.
[ "$(grep -cF "winpopup host-$b {host-$b}: to everybody" "$work/$a.out")" -eq 1 ] || fail "a showed the broadcast twice"
[ "$(grep -cF '"text":"[b]Salut[/b] <b> for-b-only"' "$work/$b.out")" -eq 1 ] || fail "b showed a's message twice"
# Only b was meant by the first message.
grep -qF "for-b-only" "$work/$c.out" && fail "c showed a message for b"

stop_peers
echo OK
