#!/usr/bin/env bash
# Files among four terminal peers on separate hosts (network namespaces on a bridge), with the settings a user
# would have; only c (an inbox limit of 1) and d (the outbox kept across restarts) start from a settings file.
#   a offers a 1 GiB file to a group holding b and c, who fetch it at the same time, byte for byte, and a
#     prints both receipts;
#   a's file server answers d (not a recipient) "NOFILE" and b "OKFILE" for the offered path;
#   b pauses (nothing grows), resumes, slows down and cancels a download (the partial file stays), then
#     fetches the same entry again whole;
#   c refuses a second waiting file from a at once, and a prints that c did not take it;
#   d's outbox comes back after d quits and starts again, and b still fetches the file;
#   d forges offers with hostile names for a file it serves: b writes every one inside its download folder,
#     none hidden, nothing anywhere else.
# Needs root (ip netns); skips otherwise.
# Usage: files_across_peers.sh PROGRAM_DIR
set -euo pipefail
export LC_ALL=C # lengths in the forged offers count bytes
. "$(dirname "$0")/clipeers.sh"
progdir=$(realpath "$1")
cli=$progdir/velkchat-cli

a=vx$$a b=vx$$b c=vx$$c d=vx$$d
netns_peers vx$$ "$a" "$b" "$c" "$d"
ip_a=10.78.0.1 ip_b=10.78.0.2
tcp_port=7551

# The 1 GiB file is made while the peers start.
head -c 1G /dev/urandom >"$work/big.bin" &
maker=$!

# b's /etc is read-only in its own mount namespace: a regression writing through a hostile name must not
# reach the real system files.
cat >"$work/guarded-cli" <<EOF
#!/bin/sh
mount --bind /etc /etc && mount -o remount,bind,ro /etc || exit 9
exec "$cli" "\$@"
EOF
chmod +x "$work/guarded-cli"

mkdir -p "$work/$c" "$work/$d" "$work/src"
printf '<VelkChat><Setings><Download><InboxLimit>1</InboxLimit></Download></Setings></VelkChat>\n' \
  >"$work/$c/VELKOptions.xml"
printf '<VelkChat><Setings><Download><Misc><Option5>True</Option5></Misc></Download></Setings></VelkChat>\n' \
  >"$work/$d/VELKOptions.xml"

start() { # HOST [OPTIONS...]: start_peer that remembers the peer's process
  start_peer "$@"
  eval "pid_$1=${pids[-1]}"
}
start "$a"
cli=$work/guarded-cli start "$b" --download-dir "$work/$b/dl"
start "$c" --download-dir "$work/$c/dl"
start "$d"
for h in "$a" "$b" "$c" "$d"; do wait_line "$h" "running"; done

# Each peer lists the other three.
lists_all() { # HOST
  local out=$work/$1.out h
  for h in "$a" "$b" "$c" "$d"; do grep -qF "$(printf '\thost-%s\t' "$h")" "$out" || return 1; done
}
for h in "$a" "$b" "$c" "$d"; do
  for _ in $(seq 100); do
    send "$h" "::users"
    lists_all "$h" && break
    sleep 0.1
  done
  lists_all "$h" || fail "$h does not list all four hosts"
done

# The id of the last inbox entry of HOST named NAME (asks for the inbox and waits for its caption).
inbox_id() { # HOST NAME
  local h=$1 name=$2 before
  before=$(grep -c '^Inbox {' "$work/$h.out" || true)
  send "$h" "::inbox"
  for _ in $(seq 100); do
    [ "$(grep -c '^Inbox {' "$work/$h.out" || true)" -gt "$before" ] && break
    sleep 0.1
  done
  awk -F'\t' -v n="$name" 'NF == 6 && $2 == n { id = $1 } END { print id }' "$work/$h.out"
}
size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }

# --- a group offer of 1 GiB, fetched by both members at the same time --------------------------------------
send "$a" "::group Team host-$b"
send "$a" "::group Team host-$c"
send "$a" "::users"
wait_line "$a" "$(printf 'Team\thost-%s\t' "$b")"
wait_line "$a" "$(printf 'Team\thost-%s\t' "$c")"
wait "$maker"
sha256sum <"$work/big.bin" >"$work/big.sum" &
summer=$!
send "$a" "::offer #Team $work/big.bin"
wait_line "$a" "Fisierul big.bin a fost trimis catre "
sent=$(grep -F "Fisierul big.bin a fost trimis catre " "$work/$a.out")
[[ $sent == *"host-$b"* && $sent == *"host-$c"* ]] || fail "a's offer line names not both members: $sent"
wait_line "$b" "Fisier nou in inbox: big.bin"
wait_line "$c" "Fisier nou in inbox: big.bin"
id_b=$(inbox_id "$b" big.bin)
id_c=$(inbox_id "$c" big.bin)
[ -n "$id_b" ] && [ -n "$id_c" ] || fail "big.bin is missing from an inbox"
send "$b" "::get $id_b"
send "$c" "::get $id_c"
# Both copies are seen growing together before either is whole.
together=0
whole=$((1 << 30))
for _ in $(seq 1200); do
  sb=$(size_of "$work/$b/dl/big.bin") sc=$(size_of "$work/$c/dl/big.bin")
  ((sb > 0 && sb < whole && sc > 0 && sc < whole)) && together=1
  ((sb == whole && sc == whole)) && break
  sleep 0.05
done
wait_line "$b" "download $id_b complete $work/$b/dl/big.bin" 60
wait_line "$c" "download $id_c complete $work/$c/dl/big.bin" 60
((together)) || fail "the two downloads never ran at the same time"
! grep -qF "Fisier nou in inbox: big.bin" "$work/$d.out" || fail "d, outside the group, was offered big.bin"
wait "$summer"
for h in "$b" "$c"; do
  [ "$(sha256sum <"$work/$h/dl/big.bin")" = "$(cat "$work/big.sum")" ] || fail "$h's copy of big.bin differs"
  rm -f "$work/$h/dl/big.bin"
  wait_line "$a" "host-$h a primit fisierul: big.bin"
done

# --- the file server answers recipients only ---------------------------------------------------------------
ask() { # HOST PATH: the first six bytes of a's answer to a request for PATH
  ip netns exec "$1" timeout 10 bash -c \
    'exec 3<>"/dev/tcp/$0/$1" && printf "%s///" "$2" >&3 && head -c 6 <&3' "$ip_a" "$tcp_port" "$2" || true
}
[ "$(ask "$d" "$work/big.bin")" = NOFILE ] || fail "d, not a recipient, was not answered NOFILE"
[ "$(ask "$b" "$work/big.bin")" = OKFILE ] || fail "b, a recipient, was not answered OKFILE"
[ "$(ask "$b" "$work/nothing.bin")" = NOFILE ] || fail "b was not answered NOFILE for a path never offered"
rm -f "$work/big.bin"

# --- pause, resume, speed and cancel -----------------------------------------------------------------------
# At the slowest speed (240 ms before every 64 KiB block) 24 MiB need more than a minute.
head -c $((24 << 20)) /dev/urandom >"$work/src/mid.bin"
send "$a" "::offer host-$b $work/src/mid.bin"
wait_line "$b" "Fisier nou in inbox: mid.bin"
id=$(inbox_id "$b" mid.bin)
[ -n "$id" ] || fail "mid.bin is missing from b's inbox"
part=$work/$b/dl/mid.bin
send "$b" "::get $id 13"
wait_line "$b" "download $id started $part"
grows() { # FILE SIZE: waits until FILE is larger than SIZE
  for _ in $(seq 100); do (($(size_of "$1") > $2)) && return 0; sleep 0.1; done
  return 1
}
grows "$part" 0 || fail "the download at speed 13 never wrote a byte"
send "$b" "::pause $id"
wait_line "$b" "download $id paused"
# A block already on its way may still land; then the size holds.
stable=0
for _ in $(seq 5); do
  s1=$(size_of "$part")
  sleep 1
  s2=$(size_of "$part")
  ((s1 == s2)) && stable=1 && break
done
((stable)) || fail "the paused download kept writing"
send "$b" "::resume $id"
wait_line "$b" "download $id resumed"
grows "$part" "$s2" || fail "the resumed download did not go on"
send "$b" "::speed $id 7"
wait_line "$b" "download $id speed 7"
s3=$(size_of "$part")
grows "$part" "$s3" || fail "the download at speed 7 did not go on"
send "$b" "::speed $id 13"
wait_line "$b" "download $id speed 13"
s4=$(size_of "$part")
grows "$part" "$s4" || fail "the download at speed 13 did not go on"
send "$b" "::cancel $id"
wait_line "$b" "download $id cancelled $part"
left=$(size_of "$part")
((left > 0 && left < (24 << 20))) || fail "the cancelled download left $left bytes"
[ "$(inbox_id "$b" mid.bin)" = "$id" ] || fail "the cancelled entry left b's inbox"
send "$b" "::get $id"
wait_line "$b" "download $id complete $part" 30
cmp -s "$part" "$work/src/mid.bin" || fail "the second fetch of mid.bin differs"

# --- the inbox limit: c takes one waiting file from a, and refuses the next -------------------------------
printf 'one\n' >"$work/src/one.txt"
printf 'two\n' >"$work/src/two.txt"
send "$c" "::inbox"
wait_line "$c" "Inbox {0}"
send "$a" "::offer host-$c $work/src/one.txt"
wait_line "$c" "Fisier nou in inbox: one.txt"
send "$a" "::offer host-$c $work/src/two.txt"
wait_line "$a" "host-$c nu a primit fisierul: two.txt"
! grep -qF "Fisier nou in inbox: two.txt" "$work/$c.out" || fail "c took a second file past its limit of 1"
! grep -qF "nu a primit fisierul: one.txt" "$work/$a.out" || fail "c refused the first file"

# --- d's outbox across a restart ---------------------------------------------------------------------------
printf 'kept across a restart\n' >"$work/src/keep.txt"
send "$d" "::offer host-$b $work/src/keep.txt"
wait_line "$b" "Fisier nou in inbox: keep.txt"
id=$(inbox_id "$b" keep.txt)
[ -n "$id" ] || fail "keep.txt is missing from b's inbox"
send "$d" "::quit"
eval "fd=\$in_$d pid=\$pid_$d"
exec {fd}>&-
wait "$pid" || fail "d exited with status $?"
rest=()
for p in "${pids[@]}"; do [ "$p" = "$pid" ] || rest+=("$p"); done
pids=("${rest[@]}")
mv "$work/$d.out" "$work/$d.before-restart.out"
rm -f "$work/$d.in"
start "$d"
wait_line "$d" "running"
send "$d" "::outbox"
wait_line "$d" "Outbox {1}"
grep -qF "$(printf 'keep.txt\t%s\thost-%s\t%s' "$work/src/keep.txt" "$b" "$ip_b")" "$work/$d.out" ||
  fail "d's outbox did not come back after the restart"
send "$b" "::get $id"
wait_line "$b" "download $id complete $work/$b/dl/keep.txt"
cmp -s "$work/$b/dl/keep.txt" "$work/src/keep.txt" || fail "keep.txt differs after d's restart"

# --- hostile names: d offers a file it serves under names that try to leave b's download folder -----------
served=$work/src/served.bin
head -c 100000 /dev/urandom >"$served"
send "$d" "::offer host-$b $served"
wait_line "$b" "Fisier nou in inbox: served.bin"
for h in "$b" "$d"; do
  for _ in $(seq 100); do
    send "$h" "::users"
    lists_all "$h" && break
    sleep 0.1
  done
done

snapshot() { # what exists outside b's download folder that a hostile name could reach
  {
    find "$work" -path "$work/$b/dl" -prune -o -path "$work/*.out" -prune -o -path "$work/*.list" -prune -o -print
    find / -maxdepth 1
    find /etc -maxdepth 1
    sha256sum /etc/passwd
    ls -d /tmp/x /x /hidden /tmp/.hidden 2>/dev/null || true
  } | sort
}
snapshot >"$work/before.list"

long=$(printf 'n%.0s' $(seq 296)).bin
tab=$(printf 'tab\tname')
names=(".." "/etc/passwd" "a/../../x" "../../../../../../../../../tmp/x" ".hidden" "$long" "" "$tab" "a/b/")
offers_before=$(grep -c "Fisier nou in inbox:" "$work/$b.out")
for name in "${names[@]}"; do
  send "$d" "::rawto $ip_b COMD/SENDFILE1${#served}#$served#${#name}#$name$(size_of "$served")"
done
for _ in $(seq 100); do
  (($(grep -c "Fisier nou in inbox:" "$work/$b.out") >= offers_before + ${#names[@]})) && break
  sleep 0.1
done
(($(grep -c "Fisier nou in inbox:" "$work/$b.out") == offers_before + ${#names[@]})) ||
  fail "b did not list all ${#names[@]} forged offers"

send "$b" "::inbox"
wait_line "$b" "Inbox {$((${#names[@]} + 1))}"
# Every entry from d but the two real offers, each once.
mapfile -t ids < <(awk -F'\t' -v from="/host-$d" '
  NF >= 6 && substr($4, length($4) - length(from) + 1) == from && $2 != "served.bin" && $2 != "keep.txt" &&
  !seen[$1]++ { print $1 }' "$work/$b.out")
((${#ids[@]} == ${#names[@]})) || fail "b's inbox holds ${#ids[@]} forged entries, not ${#names[@]}"
for id in "${ids[@]}"; do
  send "$b" "::get $id"
  wait_line "$b" "download $id complete "
done
for id in "${ids[@]}"; do
  path=$(sed -n "s/^download $id complete //p" "$work/$b.out")
  [ "$(dirname "$path")" = "$work/$b/dl" ] || fail "entry $id was written to $path"
  base=$(basename "$path")
  [[ $base != .* ]] || fail "entry $id was written hidden as $base"
  ((${#base} <= 255)) || fail "entry $id got a name of ${#base} bytes"
  cmp -s "$path" "$served" || fail "entry $id's copy differs"
done
snapshot >"$work/after.list"
diff "$work/before.list" "$work/after.list" >&2 || fail "something changed outside b's download folder"
[ -z "$(find "$work/$b/dl" -name '.*')" ] || fail "b's download folder holds a hidden file"
[ -z "$(find "$work/$b/dl" -mindepth 1 -type d)" ] || fail "a forged name made a folder in b's download folder"

stop_peers
echo OK
