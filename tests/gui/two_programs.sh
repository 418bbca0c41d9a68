#!/usr/bin/env bash
# Two desktop programs on two hosts (network namespaces on a bridge) share one X server. Keys typed into
# each window's input box must reach the other program: a line on #Main, then a line in a channel both
# joined. The pages' logs show what each page received; screenshots are kept in OUTDIR when given.
# Needs root (ip netns), Xvfb and xdotool; skips otherwise.
# Usage: two_programs.sh PROGRAM_DIR [OUTDIR]
set -euo pipefail
. "$(dirname "$0")/../netns/bridge.sh"
progdir=$(realpath "$1")
outdir=${2:-}

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! ip netns list >/dev/null 2>&1 ||
  ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: needs root, iproute2, Xvfb and xdotool"
  exit 77
fi

tag=vg$$
sw=${tag}sw
hosts=(${tag}a ${tag}b)
work=$(mktemp -d)
pids=()
display=:$((100 + $$ % 400))

cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for h in "${hosts[@]}" "$sw"; do ip netns del "$h" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  find "$work" -name '*.Log.html' -exec sh -c 'echo "--- $1"; cat "$1"; echo' _ {} \;
  exit 1
}

make_bridge "$sw" 10.78.0 "${hosts[@]}"

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "X server did not start"

# Each host runs its own copy of the program folder with default settings, the second one further right.
for n in 0 1; do
  h=${hosts[$n]}
  cp -r "$progdir" "$work/$h"
  printf '<VelkChat><WindowsSettings><MainWnd><Left>%d</Left><Top>40</Top></MainWnd></WindowsSettings></VelkChat>' \
    $((20 + n * 620)) >"$work/$h/VELKOptions.xml"
  mkdir -m 700 -p "$work/run-$h"
  ip netns exec "$h" unshare --uts sh -c 'hostname "$1"; shift; exec "$@"' _ "host-$n" \
    env XDG_RUNTIME_DIR="$work/run-$h" "$work/$h/velkchat" >"$work/$h.out" 2>&1 &
  pids+=($!)
done

windows=()
for _ in $(seq 100); do
  mapfile -t windows < <(xdotool search --name '^VelkChat v' 2>/dev/null || true)
  [ ${#windows[@]} -ge 2 ] && break
  sleep 0.1
done
[ ${#windows[@]} -ge 2 ] || fail "two main windows did not appear"

# Which window belongs to which program.
declare -A window_of
for w in "${windows[@]}"; do
  pid=$(xdotool getwindowpid "$w" 2>/dev/null || true)
  for n in 0 1; do
    [ "$pid" = "${pids[$((n + 1))]}" ] && window_of[$n]=$w
  done
done
[ -n "${window_of[0]:-}" ] && [ -n "${window_of[1]:-}" ] || fail "windows not matched to programs"

type_into() { # program, text: focus its window, type, press Enter
  xdotool windowfocus --sync "${window_of[$1]}"
  xdotool type --delay 15 -- "$2"
  xdotool key Return
}
log_of() { # program, page caption
  find "$work/${hosts[$1]}/Logs" -name "$2.Log.html" 2>/dev/null | head -1
}
wait_log() { # program, page caption, text
  local file
  for _ in $(seq 100); do
    file=$(log_of "$1" "$2")
    [ -n "$file" ] && grep -qF -- "$3" "$file" && return 0
    sleep 0.1
  done
  fail "program $1 never showed on $2: $3"
}

# Each program hears the other arrive (the join line comes from its user list's new entry).
wait_log 0 "#Main" "host-1 a intrat in retea"
wait_log 1 "#Main" "host-0 a intrat in retea"

type_into 0 "salut de la zero"
wait_log 1 "#Main" "salut de la zero"
type_into 1 "si de la unu"
wait_log 0 "#Main" "si de la unu"

type_into 0 "/join games"
sleep 0.3
type_into 1 "/join games"
wait_log 0 "#games" "host-1 a intrat in canalul  #games"
type_into 1 "in canal acum"
wait_log 0 "#games" "in canal acum"
if grep -qF "in canal acum" "$(log_of 0 '#Main')"; then fail "the channel line reached #Main"; fi

# A password channel: the password is asked in a dialog of the program, answered with keys too.
answer_password() { # program, password
  local dialog=""
  for _ in $(seq 100); do
    dialog=$(xdotool search --all --pid "${pids[$(($1 + 1))]}" --name '^VelkChat v1\.0\.0$' 2>/dev/null | head -1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || fail "program $1 asked for no password"
  # Mapped and given the focus before the keys come: there is no window manager to do it.
  xdotool windowmap --sync "$dialog" 2>/dev/null || true
  sleep 0.3
  xdotool windowfocus --sync "$dialog"
  sleep 0.2
  xdotool type --delay 15 -- "$2"
  xdotool key Return
}
type_into 0 "/join @team"
answer_password 0 "s3cret"
type_into 1 "/join @team"
answer_password 1 "s3cret"
wait_log 0 "@team" "host-1 a intrat in canalul  @team"
type_into 1 "doar pentru echipa"
wait_log 0 "@team" "doar pentru echipa"

if [ -n "$outdir" ]; then
  mkdir -p "$outdir"
  import -display "$display" -window root "$outdir/two-programs.png"
fi

for n in 0 1; do kill -TERM "${pids[$((n + 1))]}"; done
for n in 0 1; do wait "${pids[$((n + 1))]}" || fail "program $n exit code $?"; done
echo OK
