# Sourced by the tests and scripts that browse a real Samba server on a host of their own (a network
# namespace made with bridge.sh). Needs root and the samba package (smbd, nmbd).

# samba_broadcast HOST ADDRESS: eth0 of the host gets its subnet's broadcast address, where NetBIOS names
# are looked for (a LAN has one).
samba_broadcast() {
  ip -n "$1" addr del "$2/24" dev eth0
  ip -n "$1" addr add "$2/24" brd + dev eth0
  ip -n "$1" route replace default dev eth0
}

# start_samba HOST DIR WORKGROUP NETBIOSNAME: smbd and nmbd in the host's namespace, every file of theirs in
# DIR, the master browser of WORKGROUP (it wins the election some 25 seconds later), with the disk shares
# docs and music and the printer share laser, all open to guests. An anonymous session's server process runs
# as nobody and reads the browse list from DIR: every folder above it must let others through. With
# SAMBA_MDNS=yes smbd also announces itself through the Avahi daemon on DBUS_SYSTEM_BUS_ADDRESS; with
# SAMBA_NMBD=no there is no nmbd (no NetBIOS names, no browse list).
start_samba() {
  local host=$1 dir=$2 workgroup=$3 name=$4
  mkdir -p "$dir"/{lock,state,cache,private,run,log,docs,music,spool}
  chmod -R o+rX "$dir"
  cat >"$dir/smb.conf" <<CONF
[global]
  workgroup = $workgroup
  netbios name = $name
  server string = VelkChat test server
  server role = standalone server
  interfaces = eth0
  bind interfaces only = yes
  server min protocol = NT1
  local master = yes
  preferred master = yes
  domain master = yes
  os level = 65
  map to guest = Bad User
  guest account = nobody
  restrict anonymous = 0
  lock directory = $dir/lock
  state directory = $dir/state
  cache directory = $dir/cache
  private dir = $dir/private
  pid directory = $dir/run
  ncalrpc dir = $dir/run/ncalrpc
  binddns dir = $dir/private/bind-dns
  log file = $dir/log/%m.log
  log level = 1
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  usershare path =
  multicast dns register = ${SAMBA_MDNS:-no}

[docs]
  path = $dir/docs
  guest ok = yes
  read only = yes
[music]
  path = $dir/music
  guest ok = yes
  read only = yes
[laser]
  path = $dir/spool
  printable = yes
  guest ok = yes
  print command = /bin/true
  lpq command = /bin/true
  lprm command = /bin/true
CONF
  ip netns exec "$host" /usr/sbin/smbd --foreground --no-process-group --configfile="$dir/smb.conf" \
    >"$dir/smbd.out" 2>&1 &
  if [ "${SAMBA_NMBD:-yes}" != no ]; then
    ip netns exec "$host" /usr/sbin/nmbd --foreground --no-process-group --configfile="$dir/smb.conf" \
      >"$dir/nmbd.out" 2>&1 &
    # A terminal peer started on this host takes the NetBIOS datagram port for messenger messages when it is
    # free, and an nmbd that finds it taken exits at once without a word in its log: nmbd has it first.
    local _
    for _ in $(seq 300); do
      ip netns exec "$host" ss -Hulnp 'sport = :138' | grep -q '"nmbd"' && return 0
      sleep 0.1
    done
    echo "nmbd did not open the datagram port:"
    cat "$dir/nmbd.out"
  fi
}

# stop_samba HOST: everything left in the host's namespace (smbd forks a process per connection).
stop_samba() {
  ip netns pids "$1" 2>/dev/null | xargs -r kill -KILL 2>/dev/null || true
}

# net_pass HOST [SECONDS]: starts a pass on HOST's terminal peer (clipeers.sh) and asks it for ::net until a
# listing is printed after the pass; a pass already running when asked is waited for instead. Fails when
# none ends within SECONDS (default 120; a pass is cut off after 90).
net_pass() {
  local h=$1 deadline=$((SECONDS + ${2:-120})) seen wanted
  send "$h" "/refresh_net"
  while [ $SECONDS -lt $deadline ]; do
    seen=$(grep -c '^net Computere:' "$work/$h.out" || true)
    wanted=$((seen + 1))
    send "$h" "::net"
    while [ $SECONDS -lt $deadline ] && [ "$(grep -c '^net Computere:' "$work/$h.out" || true)" -lt $wanted ]; do
      sleep 0.1
    done
    grep '^net Computere:' "$work/$h.out" | tail -n 1 | grep -qv '(browsing)$' && return 0
    sleep 0.2
  done
  fail "$h never ended a pass"
}

# net_listing HOST: the last complete listing HOST's peer printed, from its workgroup line to its count.
net_listing() {
  awk '/^net workgroup /{block=""; on=1} on{block=block $0 "\n"} /^net Computere:/{if (on) last=block; on=0} END{printf "%s", last}' \
    "$work/$1.out"
}

have_samba() {
  [ -x /usr/sbin/smbd ] && [ -x /usr/sbin/nmbd ]
}

# start_avahi HOST DIR HOSTNAME: a system bus of the host's own at DIR/bus (for DBUS_SYSTEM_BUS_ADDRESS) and an
# Avahi daemon on it that answers for HOSTNAME.local; nothing of the machine's /run is touched.
start_avahi() {
  local host=$1 dir=$2 name=$3
  mkdir -p "$dir"
  cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
  cat >"$dir/avahi.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=eth0
[publish]
publish-hinfo=no
publish-workstation=no
CONF
  ip netns exec "$host" dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile >"$dir/dbus.out" 2>&1 &
  local _
  for _ in $(seq 50); do [ -S "$dir/bus" ] && break; sleep 0.1; done
  ip netns exec "$host" unshare --mount --uts sh -c '
    hostname "$1"
    mount -t tmpfs none /run && mkdir /run/avahi-daemon || exit 1
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$2/bus" exec avahi-daemon -f "$2/avahi.conf" --no-drop-root --no-chroot \
      --no-rlimits' _ "$name" "$dir" >"$dir/avahi.out" 2>&1 &
  for _ in $(seq 50); do grep -q "Server startup complete" "$dir/avahi.out" 2>/dev/null && break; sleep 0.1; done
}

have_avahi() {
  [ -x /usr/sbin/avahi-daemon ] && command -v dbus-daemon >/dev/null
}
