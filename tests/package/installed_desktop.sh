#!/usr/bin/env bash
# The package installed into a scratch root and its desktop program started from there under Xvfb by an
# ordinary user (nobody) in a network namespace of its own (default settings; the namespace's only link is
# loopback): it shows its main window, which is photographed into SCREENSHOT, seeds the per-user folder and
# saves its settings there at SIGTERM. Needs root (unshare, setpriv); skips otherwise.
# Usage: installed_desktop.sh PACKAGE_DIR SCREENSHOT
set -euo pipefail
if [ "$(id -u)" -ne 0 ] || ! command -v xvfb-run >/dev/null; then
  echo "SKIP: needs root and xvfb-run"
  exit 77
fi
deb=$(ls "$1"/velkchat_*.deb)
shot=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 711 "$work"
root=$work/root user=$work/user
mkdir -m 755 "$root"
dpkg-deb -x "$deb" "$root"
mkdir -m 700 "$user" "$work/shot"
chown nobody:nogroup "$user" "$work/shot"
rm -f "$shot"

# The program broadcasts with its default settings: loopback is the namespace's only way out.
unshare --net sh -c 'ip link set lo up && ip route add default dev lo && exec "$@"' _ \
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i HOME="$user" XDG_DATA_HOME="$user/data" XDG_RUNTIME_DIR="$user/runtime" PATH=/usr/bin:/bin \
  xvfb-run -a -s "-screen 0 1024x700x24" bash -euo pipefail -c '
    root=$1 data=$2 shot=$3
    fail() { echo "FAIL: $*"; exit 1; }
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    window_up() { xwininfo -root -tree 2>/dev/null | grep -q "\"VelkChat v1.0.0.438\""; }
    "$root/usr/bin/velkchat" & pid=$!
    for i in $(seq 200); do window_up && break; sleep 0.05; done
    window_up || fail "main window not shown"
    # A window drawn with its pages, list and toolbars has many colours; a blank or unpainted one a few.
    colours=0
    for i in $(seq 40); do
      import -window root "$shot" && colours=$(identify -format %k "$shot")
      [ "$colours" -ge 50 ] && break
      sleep 0.25
    done
    [ "$colours" -ge 50 ] || fail "the screenshot is nearly blank ($colours colours)"
    [ -f "$data/Smile/VELKSmile.xml" ] && [ -f "$data/Plugins/ping.so" ] || fail "per-user folder not seeded"
    kill -TERM $pid
    wait $pid || fail "exit code $?"
    grep -q "<OpenChat>True</OpenChat>" "$data/VELKOptions.xml" || fail "settings not saved in $data"
    echo OK
  ' _ "$root" "$user/data/VelkChat" "$work/shot/screen.png"
cp "$work/shot/screen.png" "$shot"
