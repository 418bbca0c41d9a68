#!/usr/bin/env bash
# Fixture of the package tests: the .deb of this build tree, made the way scripts/package makes it, into
# OUT_DIR (emptied first).
# Usage: build_package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(realpath "$1")
out=$2
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
ls "$out"/velkchat_*.deb
