#!/usr/bin/env bash
# The widget-test binary's X11 cases on a real X server (Xvfb): the global hot key, where xdotool presses the
# combination and a second process tries to take it, and the main window's state as other X clients see it.
# Skips when Xvfb, xdotool, xdpyinfo or xprop is missing.
# Usage: x11_xvfb.sh PATH_TO_velkguitests
set -euo pipefail
tests=$(realpath "$1")

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v xdpyinfo >/dev/null ||
  ! command -v xprop >/dev/null; then
  echo "SKIP: needs Xvfb, xdotool, xdpyinfo and xprop"
  exit 77
fi

work=$(mktemp -d)
xpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, numbered by the server: the grab is per server, and nobody else's keys may land in it.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: X server did not start"; cat "$work/xvfb.log"; exit 1; }
n=$(head -n1 "$work/display")
export DISPLAY=":$n"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "FAIL: X server did not start"; cat "$work/xvfb.log"; exit 1; }

export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
out="$work/out.txt"
status=0
"$tests" --gtest_filter='GlobalHotKey*:MainFormX11.*' >"$out" 2>&1 || status=$?
cat "$out"
[ "$status" -eq 0 ] || { echo "FAIL: exit code $status"; exit 1; }
# Skipped X11 cases would pass silently: each must really have run.
for name in GlobalHotKeyX11.TheCombinationActivatesWhateverHasTheFocus \
  GlobalHotKeyX11.ASecondProgramCannotTakeAHeldCombination \
  MainFormX11.TheWindowHasATaskbarButtonOnlyWhenTheSettingSaysSo; do
  grep -q "^\[       OK \] $name" "$out" || { echo "FAIL: $name did not run"; exit 1; }
done
echo OK
