# Sourced by the tests that need separate hosts. make_bridge SWITCH SUBNET HOST...: one network namespace per
# host, each with eth0 at SUBNET.N/24 on a bridge that lives in the namespace SWITCH.
make_bridge() {
  local sw=$1 subnet=$2 h i=0
  shift 2
  ip netns add "$sw"
  ip -n "$sw" link add br0 type bridge
  ip -n "$sw" link set br0 up
  for h in "$@"; do
    i=$((i + 1))
    ip netns add "$h"
    ip link add "v$i$sw" type veth peer name "p$i$sw"
    ip link set "v$i$sw" netns "$h"
    ip link set "p$i$sw" netns "$sw"
    ip -n "$sw" link set "p$i$sw" master br0 up
    ip -n "$h" link set lo up
    ip -n "$h" link set "v$i$sw" name eth0
    ip -n "$h" addr add "$subnet.$i/24" dev eth0
    ip -n "$h" link set eth0 up
    # A default route lets the limited broadcast and the multicast group leave through eth0.
    ip -n "$h" route add default dev eth0
  done
}
