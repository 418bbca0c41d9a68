# Sourced by the tests that run whole terminal peers on separate hosts (network namespaces on a bridge).
# netns_peers TAG HOST...: skips without root, builds the bridge and cleans everything up at exit. The hosts
# are PEER_SUBNET.1, .2, ... (default 10.78.0).
# Then start_peer HOST [OPTIONS...], send HOST LINE, wait_line HOST TEXT [SECONDS], fail MESSAGE and stop_peers.
# Needs $cli (the terminal peer) set by the caller.
. "$(dirname "${BASH_SOURCE[0]}")/bridge.sh"

netns_peers() {
  if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! ip netns list >/dev/null 2>&1; then
    echo "SKIP: needs root and iproute2 to create network namespaces"
    exit 77
  fi
  sw=$1sw
  shift
  peer_hosts=("$@")
  work=$(mktemp -d)
  pids=()
  trap cleanup_peers EXIT
  subnet=${PEER_SUBNET:-10.78.0}
  make_bridge "$sw" "$subnet" "${peer_hosts[@]}"
}

cleanup_peers() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for h in "${peer_hosts[@]}" "$sw"; do ip netns del "$h" 2>/dev/null || true; done
  rm -rf "$work"
}

fail() { echo "FAIL: $*"; for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done; exit 1; }

# One peer on an empty program folder (every setting at its default), named host-HOST, fed through a FIFO.
start_peer() {
  local h=$1
  shift
  mkdir -p "$work/$h"
  mkfifo "$work/$h.in"
  ip netns exec "$h" unshare --uts sh -c 'hostname "$1"; shift; exec "$@"' _ "host-$h" \
    "$cli" --home "$work/$h" "$@" <"$work/$h.in" >"$work/$h.out" 2>&1 &
  pids+=($!)
  local fd
  exec {fd}>"$work/$h.in"
  eval "in_$h=$fd"
}

send() { local h=$1; shift; local fd; eval "fd=\$in_$h"; printf '%s\n' "$*" >&"$fd"; }

wait_line() {
  local h=$1 pattern=$2 seconds=${3:-10}
  for _ in $(seq $((seconds * 10))); do grep -qF -- "$pattern" "$work/$h.out" && return 0; sleep 0.1; done
  fail "$h never printed: $pattern"
}

# Ends every peer's input and expects each to exit cleanly.
stop_peers() {
  local h fd
  for h in "${peer_hosts[@]}"; do
    eval "fd=\${in_$h:-}"
    [ -n "$fd" ] && exec {fd}>&-
  done
  for p in "${pids[@]}"; do wait "$p" || fail "a peer exited with status $?"; done
  pids=()
}
