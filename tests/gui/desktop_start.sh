#!/usr/bin/env bash
# The desktop program under Xvfb, in a scratch copy of the program folder: it shows its window, a second copy
# on the same ports leaves silently, SIGTERM runs the shutdown and saves.
set -euo pipefail
progdir=$1
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run missing"; exit 0; }
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"; mkdir -m 700 -p "$XDG_RUNTIME_DIR"
trap 'rm -rf "$work"' EXIT
cp "$progdir/velkchat" "$work/"
# Loopback only: tests never send onto the real network.
port=$((30000 + $$ % 20000))
printf '<VelkChat><Setings><Connection><UDPPort>%d</UDPPort><TCPPort>%d</TCPPort><Binding>127.0.0.1</Binding>'\
'<BroadcastList>127.0.0.1</BroadcastList></Connection></Setings></VelkChat>' $port $((port + 1)) >"$work/VELKOptions.xml"

xvfb-run -a -s "-screen 0 1024x700x24" bash -euo pipefail -c '
  work="$1"
  fail() { echo "FAIL: $*"; exit 1; }
  window_up() { xwininfo -root -tree 2>/dev/null | grep -q "\"VelkChat v1.0.0.438\""; }

  "$work/velkchat" & pid=$!
  for i in $(seq 200); do window_up && break; sleep 0.05; done
  window_up || fail "main window not shown"

  # Same ports: the second copy ends at once, silently, without a window.
  out=$(timeout 10 "$work/velkchat" 2>&1) || fail "second copy exit code $?"
  [ -z "$out" ] || fail "second copy printed: $out"

  kill -0 $pid || fail "program ended"

  kill -TERM $pid
  for i in $(seq 200); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  kill -0 $pid 2>/dev/null && fail "still running after SIGTERM"
  wait $pid || fail "exit code $?"
  grep -q "<OpenChat>True</OpenChat>" "$work/VELKOptions.xml" || fail "settings not saved at exit"
  echo OK
' _ "$work"
