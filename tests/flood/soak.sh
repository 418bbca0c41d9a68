#!/usr/bin/env bash
# Three terminal peers on three hosts (network namespaces on a bridge) chat for MINUTES: every round each
# says a line on #Main, all three join a channel, talk in it and leave it again, one sends the next a private
# message, and every fourth round one of them offers a file that the two others fetch (and then delete).
# Each peer's resident memory and open descriptors are sampled every SAMPLE seconds; after the warm-up (the
# first third, at most 5 minutes) neither may grow: memory by at most GROWTH_KB, descriptors not at all.
# Needs root (ip netns); skips otherwise.
# Usage: soak.sh PROGRAM_DIR [MINUTES]     (default 30; the test suite runs 1)
# Environment: VELK_SOAK_SAMPLE (seconds between samples: 60, or 5 for runs under 5 minutes),
#              VELK_SOAK_GROWTH_KB (4096)
set -euo pipefail
. "$(dirname "$0")/common.sh"
progdir=$(realpath "$1")
minutes=${2:-30}
cli=$progdir/velkchat-cli
total=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')
if [ "$total" -lt 300 ]; then sample=${VELK_SOAK_SAMPLE:-5}; else sample=${VELK_SOAK_SAMPLE:-60}; fi
warmup=$((total / 3 < 300 ? total / 3 : 300))
growth_kb=${VELK_SOAK_GROWTH_KB:-4096}

needs_root
hosts=(vk$$a vk$$b vk$$c)
flood_hosts vk$$ "${hosts[@]}"

declare -A pid in_fd
for n in 0 1 2; do
  h=${hosts[$n]}
  mkfifo "$work/$h.in"
  mkdir -p "$work/got-$h"
  ip netns exec "$h" unshare --uts sh -c 'hostname "$1"; shift; exec "$@"' _ "host-$n" \
    "$cli" --home "$work/$h" --download-dir "$work/got-$h" <"$work/$h.in" >"$work/$h.out" 2>&1 &
  pid[$n]=$!
  pids+=($!)
  exec {fd}>"$work/$h.in"
  in_fd[$n]=$fd
done
say() { printf '%s\n' "$2" >&"${in_fd[$1]}"; }
count() { grep -cF -- "$2" "$work/${hosts[$1]}.out" || true; }
printed() { grep -qF -- "$2" "$work/${hosts[$1]}.out"; }
# When two join at once, the answer to one's join shows the other's a second time, so only lines printed since
# the round began count.
declare -A mark
mark_round() { local n; for n in 0 1 2; do mark[$n]=$(wc -l <"$work/${hosts[$n]}.out"); done; }
joined() { # peer, joining peer, channel
  tail -n +$((mark[$1] + 1)) "$work/${hosts[$1]}.out" | grep -qE "host-$2 a intrat in canalul +#$3\$"
}
in_inbox() { # peer, name
  awk -F'\t' -v f="$2" '$2 == f && $1 ~ /^[0-9]+$/ { found = 1 } END { exit !found }' "$work/${hosts[$1]}.out"
}
everybody_sees() { # text that every peer must print
  local n
  for n in 0 1 2; do printed $n "$1" || return 1; done
}

for n in 0 1 2; do
  for m in 0 1 2; do
    [ $n = $m ] || wait_for 30 printed $n "host-$m a intrat in retea" || fail "host-$n never saw host-$m"
  done
done

head -c 200000 /dev/urandom >"$work/offer.bin"
round=0
run_round() {
  local r=$1 n m channel
  channel=soak$((r % 5))
  mark_round
  for n in 0 1 2; do say $n "round $r from host-$n"; done
  for n in 0 1 2; do say $n "/join $channel"; done
  # Lines go out once everybody is in: a line for a channel a peer has not joined yet is not for it.
  for n in 0 1 2; do
    for m in 0 1 2; do
      [ $n = $m ] || wait_for 20 joined $n $m $channel ||
        fail "round $r: host-$n never saw host-$m join #$channel"
    done
  done
  for n in 0 1 2; do say $n "in $channel round $r from host-$n"; done
  wait_for 20 everybody_sees "in $channel round $r from host-2" || fail "round $r: the channel line did not arrive"
  for n in 0 1 2; do say $n "::close"; done
  n=$((r % 3))
  m=$(((r + 1) % 3))
  say $n "/msg host-$m private $r"
  wait_for 20 printed $m "private $r" || fail "round $r: the private message did not arrive"
  if [ $((r % 4)) = 0 ]; then
    cp "$work/offer.bin" "$work/offer$r.bin"
    say $n "::offer * $work/offer$r.bin"
    for m in 0 1 2; do
      [ $m = $n ] && continue
      wait_for 20 printed $m "Fisier nou in inbox: offer$r.bin" || fail "round $r: no offer on host-$m"
      say $m "::inbox"
      wait_for 10 in_inbox $m "offer$r.bin" || fail "round $r: no inbox line"
      local id
      id=$(awk -F'\t' -v f="offer$r.bin" '$2 == f { print $1 }' "$work/${hosts[$m]}.out" | tail -1)
      say $m "::get $id"
      wait_for 30 printed $m "download $id complete" || fail "round $r: host-$m did not fetch offer$r.bin"
      cmp -s "$work/offer.bin" "$work/got-${hosts[$m]}/offer$r.bin" || fail "round $r: the copy differs"
      rm -f "$work/got-${hosts[$m]}/offer$r.bin"
      say $m "::delete $id"
    done
    rm -f "$work/offer$r.bin"
  fi
}

declare -a rss_warm fd_warm
printf '%6s' second
for n in 0 1 2; do printf ' %12s %5s' "host-$n KB" fds; done
echo
sample_now() {
  local elapsed=$1 n
  printf '%6d' "$elapsed"
  for n in 0 1 2; do
    kill -0 "${pid[$n]}" 2>/dev/null || fail "host-$n ended"
    rss[$n]=$(status_kb "${pid[$n]}" VmRSS)
    fds[$n]=$(fd_count "${pid[$n]}")
    printf ' %12d %5d' "${rss[$n]}" "${fds[$n]}"
  done
  echo
}
declare -a rss fds
start=$SECONDS
next_sample=0
warm_taken=0
while :; do
  elapsed=$((SECONDS - start))
  if [ "$elapsed" -ge "$next_sample" ]; then
    sample_now "$elapsed"
    if [ $warm_taken = 0 ] && [ "$elapsed" -ge "$warmup" ]; then
      for n in 0 1 2; do rss_warm[$n]=${rss[$n]}; fd_warm[$n]=${fds[$n]}; done
      warm_taken=1
    fi
    next_sample=$((next_sample + sample))
  fi
  [ "$elapsed" -ge "$total" ] && break
  run_round $round
  round=$((round + 1))
done

echo "$round rounds in $((SECONDS - start)) s"
for n in 0 1 2; do
  grown=$((rss[$n] - rss_warm[$n]))
  printf 'host-%d: %d KB after the warm-up, %d KB at the end (%+d KB); %d descriptors, then %d\n' \
    $n "${rss_warm[$n]}" "${rss[$n]}" $grown "${fd_warm[$n]}" "${fds[$n]}"
  [ $grown -le "$growth_kb" ] || fail "host-$n grew $grown KB after the warm-up"
  [ "${fds[$n]}" -le "${fd_warm[$n]}" ] || fail "host-$n holds more descriptors than after the warm-up"
done
for n in 0 1 2; do
  fd=${in_fd[$n]}
  exec {fd}>&-
done
for n in 0 1 2; do wait "${pid[$n]}" || fail "host-$n exited with status $?"; done
pids=()
echo OK
