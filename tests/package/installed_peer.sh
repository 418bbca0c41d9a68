#!/usr/bin/env bash
# The package installed into a scratch root and its terminal peer started from there by an ordinary user
# (nobody) who cannot write the installed tree: the per-user folder is made private and seeded, the seeded
# sample plugin loads and answers a peer on another host (network namespaces on a bridge, default settings).
# Needs root (ip netns, setpriv); skips otherwise.
# Usage: installed_peer.sh PACKAGE_DIR PROGRAM_DIR
set -euo pipefail
. "$(dirname "$0")/../netns/clipeers.sh"
deb=$(ls "$1"/velkchat_*.deb)
progdir=$(realpath "$2")
cli=$progdir/velkchat-cli

a=vi$$a b=vi$$b
netns_peers vi$$ "$a" "$b"
# nobody reaches what it needs below the test folder, and nothing else there.
chmod 711 "$work"
root=$work/root user=$work/user
mkdir -m 755 "$root"
dpkg-deb -x "$deb" "$root"
mkdir -m 700 "$user"
chown nobody:nogroup "$user"
data=$user/data/VelkChat
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i HOME="$user" XDG_DATA_HOME="$user/data" PATH=/usr/bin:/bin "$@"; }
as_nobody test -w "$root/usr/bin" && fail "nobody can write the installed programs' folder"
touch "$work/before"

# Like start_peer, but the installed program, as nobody, without --home.
mkfifo "$work/$a.in"
ip netns exec "$a" unshare --uts sh -c 'hostname "$1"; shift; exec "$@"' _ "host-$a" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i HOME="$user" XDG_DATA_HOME="$user/data" PATH=/usr/bin:/bin "$root/usr/bin/velkchat-cli" \
  <"$work/$a.in" >"$work/$a.out" 2>&1 &
pids+=($!)
exec {in_a}>"$work/$a.in"
eval "in_$a=$in_a"
wait_line "$a" "running in $data/"

for f in Lang/English.ini Lang/Language.ini Smile/VELKSmile.xml Sounds/beep.wav VelkChat.html Plugins/ping.so \
         Plugins/eventlog.so .seeded VELKOptions.xml; do
  [ -f "$data/$f" ] || fail "$f is not in the per-user folder"
done
cmp -s "$root/usr/share/velkchat/Lang/English.ini" "$data/Lang/English.ini" || fail "English.ini differs"
for d in "$user/data" "$data"; do
  [ "$(stat -c %a:%U "$d")" = 700:nobody ] || fail "$d is $(stat -c %a:%U "$d"), not private to nobody"
done
[ -z "$(find "$root" -newer "$work/before")" ] || fail "the installed tree was written: $(find "$root" -newer "$work/before")"

send "$a" "::plugin on ping.so"
send "$a" "::plugins"
wait_line "$a" "plugins 1 loaded of 2"
start_peer "$b" --json
wait_line "$b" running
wait_line "$b" "\"computer\":\"host-$a\""
send "$b" "!ping"
wait_line "$b" '"text":"pong"'

stop_peers
grep -q '<Plugin name="ping.so">True</Plugin>' "$data/VELKOptions.xml" || fail "settings not saved in $data"
echo OK
