#!/usr/bin/env bash
# Builds tarvo-studio.exe for 64-bit Windows on Debian 12 and packs it with what it needs
# into build/windows/tarvo-studio-windows-x64.zip.
#
# The first run cross-builds Debian's own Qt 6 (the qt6-base source package, the
# same version as the host's Qt, whose moc, rcc and uic the cross build uses) into
# ${XDG_CACHE_HOME:-$HOME/.cache}/tarvo-studio/windows/qt; later runs reuse it.
#
#   bash scripts/windows/build.sh            Qt if missing, then the program and the zip
#   bash scripts/windows/build.sh --qt-only  Qt if missing, nothing else
set -euo pipefail
source "$(dirname "$0")/common.sh"

qt_only=0
[ "${1:-}" = "--qt-only" ] && qt_only=1
qt_jobs=${TARVO_QT_JOBS:-8}
jobs=${TARVO_JOBS:-6}

install_missing "${toolchain_packages[@]}" qt6-base-dev qt6-base-dev-tools dpkg-dev xz-utils zip \
  fonts-dejavu-core
mkdir -p "$cache"

# Fetches the source package $1 at version $2 (any version when empty) into $3, unpacked with
# Debian's patches applied. apt reads a private source list, so the machine's own apt
# configuration and lists stay as they are; apt checks the archive's signature as usual.
fetch_source() {
  local package=$1 version=$2 into=$3
  local apt_dir="$cache/apt"
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/sources/debian-src.sources" <<SOURCES
Types: deb-src
URIs: ${TARVO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  local apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
                  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  if [ ! -f "$apt_dir/lists/.updated" ]; then
    apt-get "${apt_opts[@]}" update -qq || return 1
    touch "$apt_dir/lists/.updated"
  fi
  local download="$cache/src/download"
  mkdir -p "$download"
  (cd "$download" &&
    apt-get "${apt_opts[@]}" source -qq --download-only "$package${version:+=$version}") ||
    return 1
  local dsc
  dsc=$(ls -t "$download/${package}_"*.dsc | head -n 1)
  rm -rf "$into.partial"
  dpkg-source --no-check -x "$dsc" "$into.partial" >/dev/null || return 1
  mv "$into.partial" "$into"
}

# Runs one step of the Qt build with its output in LOG ($2), and notes how long it took.
time_step() {
  local what=$1 log=$2
  shift 2
  local start=$SECONDS
  if ! "$@" >"$log" 2>&1; then
    echo "$what failed; see $log" >&2
    return 1
  fi
  echo "$what: $((SECONDS - start)) s" | tee -a "$cache/qt-times.txt"
}

build_qt() {
  if [ -x "$qt_prefix/bin/qt-cmake" ] && [ -f "$qt_prefix/.complete" ]; then
    echo "Qt for Windows: reusing $qt_prefix"
    return
  fi
  local host_version
  host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  local base_src="$cache/src/qtbase-$host_version"
  [ -d "$base_src" ] || fetch_source qt6-base "$host_version" "$base_src"

  # The toolchain file is kept inside the Qt prefix, so qt-cmake keeps working whichever
  # checkout of the project (or none) is at hand later.
  mkdir -p "$qt_prefix"
  cp "$repo/cmake/mingw-w64.cmake" "$qt_prefix/mingw-w64.cmake"

  local base_build="$cache/build/qtbase"
  mkdir -p "$base_build"
  echo "== $(date -u '+%F %T') on $(nproc) cores, ninja -j$qt_jobs" >>"$cache/qt-times.txt"
  time_step "qtbase configure" "$cache/qtbase-configure.log" cmake -G Ninja -S "$base_src" -B "$base_build" -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_direct2d=ON \
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
  time_step "qtbase build" "$cache/qtbase-build.log" ninja -C "$base_build" -j"$qt_jobs"
  time_step "qtbase install" "$cache/qtbase-install.log" ninja -C "$base_build" install
  touch "$qt_prefix/.complete"
}

# Qt's offscreen and minimal platforms on Windows read fonts only from the Qt's own lib/fonts
# (no longer shipped with Qt); without any, every letter is a 12-pixel box and a window laid
# out in text widths comes out far too wide. Headless runs against this Qt get DejaVu there.
add_qt_fonts() {
  local fonts="$qt_prefix/lib/fonts"
  [ -f "$fonts/DejaVuSans.ttf" ] && return
  mkdir -p "$fonts"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf "$fonts/"
}

# One build of the Qt at a time, whoever started it.
exec 9>"$cache/.qt.lock"
flock 9
build_qt
add_qt_fonts
flock -u 9
[ $qt_only -eq 1 ] && exit 0

out="$repo/build/windows"
build="$out/release"
"$qt_prefix/bin/qt-cmake" -G Ninja -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DTARVO_BUILD_TESTS=OFF -DTARVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tarvo-studio -j"$jobs"

# The folder that the zip holds: the program, the DLLs it imports and Qt's plugins.
stage="$out/tarvo-studio"
rm -rf "$stage"
mkdir -p "$stage"
cp "$build/src/tarvo-studio.exe" "$stage/"
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
  mkdir -p "$stage/$(dirname "$plugin")"
  cp "$qt_prefix/plugins/$plugin" "$stage/$plugin"
done
for file in "$stage"/tarvo-studio.exe "$stage"/*/*.dll; do
  copy_dll_closure "$file" "$stage"
done
# Debug symbols stay in the build folders; the zip gets what runs.
find "$stage" -name '*.dll' -o -name '*.exe' | xargs "$mingw_triple-strip" --strip-unneeded
rm -f "$out/tarvo-studio-windows-x64.zip"
(cd "$out" && zip -qr tarvo-studio-windows-x64.zip tarvo-studio)
echo "Packed $out/tarvo-studio-windows-x64.zip"
