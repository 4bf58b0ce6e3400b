#!/usr/bin/env bash
# Installs the build into a scratch prefix and validates the launcher and the
# AppStream metadata as they are installed.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/usr" >/dev/null
id=com.coravel.ZiroviVizur
desktop-file-validate "$prefix/usr/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$prefix/usr/share/metainfo/$id.metainfo.xml"
for icon in 32x32 48x48 64x64 128x128; do
  test -s "$prefix/usr/share/icons/hicolor/$icon/apps/$id.png"
done
test -s "$prefix/usr/share/icons/hicolor/scalable/apps/$id.svg"
echo "installed metadata validates"
