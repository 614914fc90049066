#!/usr/bin/env bash
# Packs the build with cpack into a temporary folder and checks the .deb: its name, the files it
# carries and nothing else, a Depends that names every Qt library the program links plus ffmpeg,
# and a desktop entry and metainfo that their validators accept.
set -euo pipefail
build_dir=$1 version=$2 app_id=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

(cd "$build_dir" && cpack -G DEB --config CPackConfig.cmake -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }

deb=$work/out/tarvo-studio_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/out")"
[ "$(dpkg-deb -f "$deb" Package)" = tarvo-studio ] || fail "wrong Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "wrong Version field"

# Exactly these files, all under /usr, so that removing the package leaves nothing behind.
expected="./usr/bin/tarvo-studio
./usr/share/applications/$app_id.desktop
./usr/share/doc/tarvo-studio/copyright
./usr/share/icons/hicolor/128x128/apps/tarvo-studio.png
./usr/share/icons/hicolor/16x16/apps/tarvo-studio.png
./usr/share/icons/hicolor/32x32/apps/tarvo-studio.png
./usr/share/icons/hicolor/48x48/apps/tarvo-studio.png
./usr/share/icons/hicolor/scalable/apps/tarvo-studio.svg
./usr/share/metainfo/$app_id.metainfo.xml"
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$listed" = "$expected" ] || fail "files in the package:"$'\n'"$listed"$'\n'"expected:"$'\n'"$expected"
outside=$(dpkg-deb -c "$deb" | awk '$6 != "./" && $6 !~ /^\.\/usr\// {print $6}')
[ -z "$outside" ] || fail "entries outside /usr: $outside"

root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/tarvo-studio
[ -x "$program" ] || fail "program not executable"

# Depends, one package name per entry, without version constraints or alternatives.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | sort -u)
needs() { grep -qx "$1" <<<"$depends" || fail "Depends lacks $1 ($2): $(dpkg-deb -f "$deb" Depends)"; }
needs ffmpeg "started as ffmpeg and ffprobe"
qt_libs=$(readelf -d "$program" | sed -n 's/.*Shared library: \[\(libQt6[^]]*\)\]/\1/p')
[ -n "$qt_libs" ] || fail "the program links no Qt library?"
for lib in $qt_libs; do
  owner=$(dpkg-query -S "$lib" | awk -F': ' -v lib="$lib" '!found && $2 ~ "/" lib "$" {print $1; found = 1}')
  [ -n "$owner" ] || fail "no installed package holds $lib"
  needs "${owner%%:*}" "holds $lib"
done

entry=$root/usr/share/applications/$app_id.desktop
report=$(desktop-file-validate "$entry" 2>&1) || fail "$report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not a program in the package"
icon_name=$(sed -n 's/^Icon=//p' "$entry")
ls "$root"/usr/share/icons/hicolor/*/apps/"$icon_name".* >/dev/null 2>&1 ||
  fail "Icon=$icon_name is not an icon in the package"

# Checks the metainfo and that its launchable names the desktop entry beside it.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the metainfo"
else
  echo "appstreamcli not installed (Debian package appstream): metainfo not validated"
fi
echo "package $(basename "$deb") checked"
