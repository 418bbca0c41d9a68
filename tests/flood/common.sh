# Sourced by the flood and soak scripts: hosts on a bridge (network namespaces), an X server, and readings of
# a process. Needs root; the caller skips with 77 otherwise (needs_root).
. "$(dirname "${BASH_SOURCE[0]}")/../netns/bridge.sh"

needs_root() {
  if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! ip netns list >/dev/null 2>&1; then
    echo "SKIP: needs root and iproute2 to create network namespaces"
    exit 77
  fi
}

# flood_hosts TAG HOST...: the bridge, a scratch folder $work, and everything removed at exit. Processes
# started later go into pids.
flood_hosts() {
  sw=$1sw
  shift
  flood_hosts=("$@")
  work=$(mktemp -d)
  pids=()
  trap flood_cleanup EXIT
  subnet=${FLOOD_SUBNET:-10.79.0}
  make_bridge "$sw" "$subnet" "${flood_hosts[@]}"
}

flood_cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for h in "${flood_hosts[@]}" "$sw"; do ip netns del "$h" 2>/dev/null || true; done
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*"
  for f in "$work"/*.out; do [ -f "$f" ] && { echo "--- $f"; tail -n 40 "$f"; }; done
  exit 1
}

# An X server of its own on a display number it chose; exports DISPLAY. Skips without Xvfb.
start_xvfb() {
  if ! command -v Xvfb >/dev/null || ! command -v xdpyinfo >/dev/null; then
    echo "SKIP: needs Xvfb and xdpyinfo"
    exit 77
  fi
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=:$(head -1 "$work/display")
  xdpyinfo >/dev/null 2>&1 || fail "X server not usable"
}

# status_kb PID FIELD: a field of /proc/PID/status (VmRSS, VmHWM) in KB, 0 when the process is gone.
status_kb() { awk -v f="$2:" '$1 == f { print $2; found = 1 } END { if (!found) print 0 }' "/proc/$1/status" 2>/dev/null || echo 0; }
# fd_count PID: open file descriptors.
fd_count() { ls "/proc/$1/fd" 2>/dev/null | wc -l; }
# socket_count PID: open sockets. A pool's idle threads keep their event notifiers for a while, sockets go.
socket_count() { find "/proc/$1/fd" -lname 'socket:*' 2>/dev/null | wc -l; }
# udp_counter HOST FIELD: a counter of the Udp line of /proc/net/snmp inside the host's namespace.
udp_counter() {
  ip netns exec "$1" awk -v f="$2" '$1 == "Udp:" && !n { for (i = 2; i <= NF; i++) col[$i] = i; n = 1; next }
    $1 == "Udp:" { print $col[f] }' /proc/net/snmp
}

# udp_quiet HOST PORT: nothing waits in the receive queues of the host's UDP sockets on that port, and no
# datagram reached the host in the last 0.2 s. A bound UDP socket is UNCONN, which ss lists only with -a.
udp_quiet() {
  local before
  before=$(udp_counter "$1" InDatagrams)
  sleep 0.2
  [ "$(udp_counter "$1" InDatagrams)" -eq "$before" ] &&
    [ "$(ip netns exec "$1" ss -Huan "sport = :$2" | awk '{ q += $2 } END { print q + 0 }')" -eq 0 ]
}

gone() { ! kill -0 "$1" 2>/dev/null; }

# wait_for SECONDS COMMAND...: runs the command every 0.1 s until it succeeds; false when time ran out.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
