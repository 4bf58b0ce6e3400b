#!/usr/bin/env bash
# Installs the build into a scratch prefix and validates the launcher, the
# tray's autostart entry and the AppStream metadata as they are installed.
# appstreamcli, even pedantic, must have nothing to say; the metadata names
# its developer by id and name, describes every release, and provides every
# program the install puts in bin/.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/usr" >/dev/null
id=com.coravel.zirovivizur
metainfo=$prefix/usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$prefix/usr/share/applications/$id.desktop"
# The tray's autostart entry, for the user to copy.
desktop-file-validate "$prefix/usr/share/zirovivizur/zirovivizur-tray.desktop"

report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || {
  echo "$report"
  exit 1
}
# AppStream before 1.0 (Debian 12 has 0.16) does not know the <developer>
# element that replaced <developer_name>, and says so; that one line is
# allowed from such a validator, and no other.
version=$(appstreamcli --version | grep -o '[0-9][0-9.]*' | head -n 1)
allowed='^$'
if [ "${version%%.*}" -lt 1 ]; then allowed="^I: $id:[0-9]+: unknown-tag developer$"; fi
issues=$(grep -E '^[EWIP]: ' <<<"$report" | grep -Ev "$allowed" || true)
if [ -n "$issues" ]; then
  echo "appstreamcli $version has something to say:"
  echo "$report"
  exit 1
fi

programs=$(find "$prefix/usr/bin" -type f -printf '%f\n' | sort)
python3 - "$metainfo" "$programs" <<'PY'
import sys
import xml.etree.ElementTree as ET
component = ET.parse(sys.argv[1]).getroot()
problems = []
developer = component.find("developer")
if developer is None or not developer.get("id") or not (developer.findtext("name") or "").strip():
    problems.append("no <developer id=...> with a <name>")
if component.find("developer_name") is not None:
    problems.append("the deprecated <developer_name> is still there")
releases = component.findall("releases/release")
if not releases:
    problems.append("no <releases>")
for release in releases:
    if release.find("description/p") is None:
        problems.append(f"release {release.get('version')} has no notes")
provided = sorted(b.text for b in component.findall("provides/binary"))
installed = sorted(sys.argv[2].split())
if provided != installed:
    problems.append(f"<provides> names {provided}, the install puts {installed} in bin/")
for problem in problems:
    print("AppStream metadata:", problem)
sys.exit(1 if problems else 0)
PY

for icon in 32x32 48x48 64x64 128x128; do
  test -s "$prefix/usr/share/icons/hicolor/$icon/apps/$id.png"
done
test -s "$prefix/usr/share/icons/hicolor/scalable/apps/$id.svg"
echo "installed metadata validates"
