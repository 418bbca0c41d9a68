#!/usr/bin/env bash
# The desktop program on its own Xvfb server takes COUNT (500) datagrams of each hostile kind from a peer on
# loopback: #Main lines of 3000 quotations, lines naming one picture file in ever new spellings, and
# invitations. It must stay under a bound of resident memory (VmHWM, MB), still log a line sent after the
# flood, and end at once on SIGTERM although its last line named /proc/kmsg and a FIFO as pictures.
# Needs Xvfb and xdpyinfo; skips otherwise.
# Usage: hostile_flood.sh PROGRAM_DIR VELKFLOOD [KINDS...]   (environment: VELK_FLOOD_COUNT, VELK_FLOOD_LIMIT_MB)
set -euo pipefail
progdir=$(realpath "$1")
flood=$(realpath "$2")
shift 2
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(pictures invites quotes)
count=${VELK_FLOOD_COUNT:-500}
# Resident memory the program may reach at its peak, in MB.
limit_mb=${VELK_FLOOD_LIMIT_MB:-200}
# Beyond this the program is killed at once: the run has failed and the machine is shared.
kill_mb=$((limit_mb * 4))

if ! command -v Xvfb >/dev/null || ! command -v xdpyinfo >/dev/null; then
  echo "SKIP: needs Xvfb and xdpyinfo"
  exit 77
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# A display number nobody uses, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "SKIP: Xvfb did not start"; exit 77; }
export DISPLAY=:$(head -1 "$work/display")
xdpyinfo >/dev/null 2>&1 || { echo "SKIP: X server not usable"; exit 77; }

# A scratch copy of the program folder on loopback: 127.0.0.2 is the program, 127.0.0.3 the flooding peer.
cp -r "$progdir" "$work/prog"
rm -f "$work/prog/VELKOptions.xml"
port=$((30000 + $$ % 20000))
printf '<VelkChat><Setings><Connection><UDPPort>%d</UDPPort><TCPPort>%d</TCPPort><Binding>127.0.0.2</Binding>'\
'<BroadcastList>127.0.0.2</BroadcastList></Connection></Setings></VelkChat>' $port $((port + 1)) \
  >"$work/prog/VELKOptions.xml"
mkdir -m 700 -p "$work/run"
XDG_RUNTIME_DIR="$work/run" "$work/prog/velkchat" >"$work/velkchat.out" 2>&1 &
pid=$!
pids+=($pid)
for _ in $(seq 200); do
  xwininfo -root -tree 2>/dev/null | grep -q '"VelkChat v1.0.0.438"' && break
  sleep 0.05
done
xwininfo -root -tree 2>/dev/null | grep -q '"VelkChat v1.0.0.438"' || fail "main window not shown"

"$flood" --make-picture "$work/picture.png" || fail "no test picture"
mkfifo "$work/trap.png"

status_mb() { # field of /proc/PID/status in MB
  awk -v f="$1:" '$1 == f { printf "%d", $2 / 1024 }' "/proc/$pid/status"
}
send() { # velkflood arguments...; samples memory while it runs
  "$flood" --to 127.0.0.2 --from 127.0.0.3 --port $port "$@" &
  local sender=$!
  while kill -0 $sender 2>/dev/null; do
    kill -0 $pid 2>/dev/null || fail "the program ended during: $*"
    if [ "$(status_mb VmRSS)" -gt $kill_mb ]; then
      kill -KILL $pid
      fail "resident memory passed $kill_mb MB during: $* (killed)"
    fi
    sleep 0.2
  done
  wait $sender || fail "the program did not take: $*"
}

printf '%-9s %6s %10s %10s\n' kind seconds "VmRSS MB" "VmHWM MB"
printf '%-9s %6s %10s %10s\n' start - "$(status_mb VmRSS)" "$(status_mb VmHWM)"
for kind in "${kinds[@]}"; do
  start=$SECONDS
  send --kind "$kind" --count "$count" --picture "$work/picture.png"
  printf '%-9s %6d %10s %10s\n' "$kind" $((SECONDS - start)) "$(status_mb VmRSS)" "$(status_mb VmHWM)"
done

# Still there: a plain line reaches the page and its log.
send --kind line --text "after the flood $$"
grep -rqF "after the flood $$" "$work/prog/Logs" || fail "the line after the flood was not logged"

hwm=$(status_mb VmHWM)
[ "$hwm" -le "$limit_mb" ] || fail "peak resident memory $hwm MB above $limit_mb MB"

# Pictures that would block a reader forever must not hold up the exit.
send --kind line --text "[IMG]/proc/kmsg[/IMG] [IMG]$work/trap.png[/IMG] [IMG]/proc/self/environ[/IMG]"
kill -TERM $pid
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "still running 10 s after SIGTERM"
wait $pid || fail "exit code $?"
echo "OK: peak $hwm MB (bound $limit_mb MB)"
