#!/usr/bin/env bash
# A datagram storm into one whole program on its own host (network namespaces on a bridge): velkstorm sends
# RATE datagrams a second for SECONDS from PEERS invented peers on 200 addresses of a third host. The target
# is the desktop program under Xvfb or the terminal peer, with default settings. It must not end, must keep
# its resident memory under a bound, must never hold its event loop longer than STALL_MS (measured inside the
# program, VELK_STALL_REPORT), and a line a real peer on the second host sends after the storm must reach
# #Main. Prints the figures (the stall as it was felt, and the program's own work in it).
# Needs root (ip netns), and Xvfb for the desktop; skips otherwise.
# Usage: storm.sh PROGRAM_DIR VELKSTORM desktop|cli valid|malformed
# Environment: VELK_STORM_SECONDS (10), VELK_STORM_RATE (50000), VELK_STORM_PEERS (200),
#              VELK_STORM_STALL_MS (200), VELK_STORM_LIMIT_MB (300 desktop, 150 terminal)
set -euo pipefail
. "$(dirname "$0")/common.sh"
progdir=$(realpath "$1")
storm=$(realpath "$2")
target=$3
kind=$4
seconds=${VELK_STORM_SECONDS:-10}
rate=${VELK_STORM_RATE:-50000}
peers=${VELK_STORM_PEERS:-200}
sources=200
stall_limit=${VELK_STORM_STALL_MS:-200}
if [ "$target" = desktop ]; then limit_mb=${VELK_STORM_LIMIT_MB:-300}; else limit_mb=${VELK_STORM_LIMIT_MB:-150}; fi
# Beyond this the program is killed at once: the run has failed and the machine is shared.
kill_mb=$((limit_mb * 3))

needs_root
a=vs$$a b=vs$$b c=vs$$c
flood_hosts vs$$ "$a" "$b" "$c"
[ "$target" = desktop ] && start_xvfb

# The storm's own addresses, beside the three hosts.
for i in $(seq 0 $((sources - 1))); do echo "addr add $subnet.$((10 + i))/24 dev eth0"; done | ip -n "$c" -batch -

# Runs a program on a host under its own host name, as the process itself (exec all the way), so that $!
# of "run_on ... &" is the program.
run_on() {
  local h=$1 name=$2
  shift 2
  exec ip netns exec "$h" unshare --uts sh -c 'hostname "$1"; shift; exec "$@"' _ "$name" "$@"
}

# The target, on a scratch copy of the program folder with every setting at its default.
cp -r "$progdir" "$work/prog"
rm -rf "$work/prog/VELKOptions.xml" "$work/prog/Logs"
mkdir -m 700 -p "$work/run"
mkfifo "$work/a.in" "$work/b.in"
if [ "$target" = desktop ]; then
  run_on "$a" host-a env XDG_RUNTIME_DIR="$work/run" VELK_STALL_REPORT=1 "$work/prog/velkchat" \
    <"$work/a.in" >"$work/a.out" 2>&1 &
else
  run_on "$a" host-a env VELK_STALL_REPORT=1 "$progdir/velkchat-cli" --home "$work/prog" \
    <"$work/a.in" >"$work/a.out" 2>&1 &
fi
victim=$!
pids+=($victim)
exec {a_in}>"$work/a.in"
run_on "$b" host-b "$progdir/velkchat-cli" --home "$work/b" <"$work/b.in" >"$work/b.out" 2>&1 &
pids+=($!)
exec {b_in}>"$work/b.in"

shown_on_a() { # text: on the target's #Main (its log for the desktop, its output for the terminal)
  if [ "$target" = desktop ]; then
    grep -rqF -- "$1" "$work/prog/Logs" 2>/dev/null
  else
    grep -qF -- "$1" "$work/a.out"
  fi
}
wait_for 30 shown_on_a "host-b a intrat in retea" || fail "the target never saw the real peer arrive"

mb() { echo $(($1 / 1024)); }
rss_start=$(status_kb $victim VmRSS)
in_before=$(udp_counter "$a" InDatagrams)
dropped_before=$(udp_counter "$a" RcvbufErrors)

ip netns exec "$c" "$storm" --to "$subnet.1" --port 7550 --from "$subnet.10" --sources $sources \
  --peers "$peers" --rate "$rate" --seconds "$seconds" --kind "$kind" >"$work/storm.out" 2>&1 &
sender=$!
pids+=($sender)
rss_max=0
while kill -0 $sender 2>/dev/null; do
  kill -0 $victim 2>/dev/null || fail "the target ended during the storm"
  rss=$(status_kb $victim VmRSS)
  [ "$rss" -gt "$rss_max" ] && rss_max=$rss
  if [ "$rss" -gt $((kill_mb * 1024)) ]; then
    kill -KILL $victim
    fail "resident memory passed $kill_mb MB during the storm (killed)"
  fi
  sleep 0.2
done
wait $sender || fail "velkstorm failed: $(cat "$work/storm.out")"
kill -0 $victim 2>/dev/null || fail "the target ended during the storm"
in_after=$(udp_counter "$a" InDatagrams)
dropped_after=$(udp_counter "$a" RcvbufErrors)
hwm=$(status_kb $victim VmHWM)
rss_end=$(status_kb $victim VmRSS)

# A real peer is still heard. Its one datagram is lost like any other while the storm's last datagrams still
# fill the target's receive buffer (draining them takes a loaded two-core machine a moment), so it is sent
# once that buffer is empty.
quiet_from=$(date +%s%N)
wait_for 20 udp_quiet "$a" 7550 || fail "the target's receive queue never emptied after the storm"
quiet_ms=$((($(date +%s%N) - quiet_from) / 1000000))
dropped_at_line=$(udp_counter "$a" RcvbufErrors)
printf 'after the storm %s\n' $$ >&$b_in
if ! wait_for 20 shown_on_a "after the storm $$"; then
  [ "$target" = desktop ] && find "$work/prog/Logs" -type f -exec ls -l {} \; -exec tail -c 600 {} \;
  fail "the real peer's line after the storm was not shown" \
    "($(($(udp_counter "$a" RcvbufErrors) - dropped_at_line)) datagrams dropped in full buffers since it was sent)"
fi

kill -TERM $victim
exec {a_in}>&-
wait_for 30 gone $victim || fail "still running 30 s after SIGTERM"
wait $victim || fail "the target's exit code was $?"
# The program's own share: on a machine shared with other work, part of a gap is waiting for a processor.
stall=$(sed -n 's/^longest event-loop stall: .*longest stall of own work: \([0-9]*\) ms.*/\1/p' "$work/a.out" | tail -1)
[ -n "$stall" ] || fail "the target reported no stall figure"

echo "$(cat "$work/storm.out")"
printf 'target %s, %s storm: %d datagrams reached its host, %d dropped in full socket buffers\n' \
  "$target" "$kind" $((in_after - in_before)) $((dropped_after - dropped_before))
printf 'resident memory: %d MB before, %d MB peak sampled, %d MB after; peak (VmHWM) %d MB, bound %d MB\n' \
  "$(mb "$rss_start")" "$(mb "$rss_max")" "$(mb "$rss_end")" "$(mb "$hwm")" "$limit_mb"
grep '^longest event-loop stall' "$work/a.out" | tail -1
echo "receive queue drained and quiet $quiet_ms ms after the storm"
[ "$(mb "$hwm")" -le "$limit_mb" ] || fail "peak resident memory $(mb "$hwm") MB above $limit_mb MB"
[ "$stall" -lt "$stall_limit" ] || fail "the event loop stalled $stall ms (bound $stall_limit ms)"
echo "OK"
