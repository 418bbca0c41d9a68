#!/usr/bin/env bash
# The package as a Debian archive checker, an AppStream validator and a desktop entry validator see it, and
# its layout: the programs in /usr/bin, data, plugins, menu entry, icons, metadata and man pages where a
# desktop looks for them, nothing else, and every binary stripped.
# Usage: lint.sh PACKAGE_DIR
set -euo pipefail
deb=$(ls "$1"/velkchat_*.deb)
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"

files=$(cd "$work" && find . -type f | sort)
for f in ./usr/bin/velkchat ./usr/bin/velkchat-cli ./usr/bin/velknetbrowse \
         ./usr/lib/velkchat/Plugins/ping.so ./usr/lib/velkchat/Plugins/eventlog.so \
         ./usr/share/velkchat/Lang/English.ini ./usr/share/velkchat/Smile/VELKSmile.xml \
         ./usr/share/velkchat/Sounds/beep.wav ./usr/share/velkchat/VelkChat.html \
         ./usr/share/applications/org.velkchat.VelkChat.desktop \
         ./usr/share/metainfo/org.velkchat.VelkChat.metainfo.xml \
         ./usr/share/man/man1/velkchat.1.gz ./usr/share/man/man1/velkchat-cli.1.gz \
         ./usr/share/man/man1/velknetbrowse.1.gz \
         ./usr/share/doc/velkchat/copyright ./usr/share/doc/velkchat/changelog.Debian.gz; do
  grep -qxF "$f" <<<"$files" || fail "$f is not in the package"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=./usr/share/icons/hicolor/${size}x${size}/apps/org.velkchat.VelkChat.png
  grep -qxF "$icon" <<<"$files" || fail "$icon is not in the package"
  [ "$(identify -format %wx%h "$work/$icon")" = "${size}x${size}" ] || fail "$icon is not $size pixels"
done
stray=$(grep -vE '^\./usr/(bin|lib/velkchat/Plugins|share/(velkchat|applications|metainfo|icons/hicolor|man/man1|doc/velkchat|lintian/overrides))/' <<<"$files" || true)
[ -z "$stray" ] || fail "files outside the layout: $stray"
for f in usr/bin/velkchat usr/bin/velkchat-cli usr/bin/velknetbrowse usr/lib/velkchat/Plugins/ping.so; do
  file "$work/$f" | grep -q ", stripped" || fail "$f is not stripped"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "dependencies not computed from the binaries"

appstreamcli validate --no-net "$work/usr/share/metainfo/org.velkchat.VelkChat.metainfo.xml" ||
  fail "AppStream metadata not valid"
desktop-file-validate "$work/usr/share/applications/org.velkchat.VelkChat.desktop" || fail "desktop entry not valid"
# Errors fail, and so do warnings: the package has none to live with.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian"
echo OK
