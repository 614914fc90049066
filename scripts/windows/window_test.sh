#!/usr/bin/env bash
# The window under Wine (called by test.sh after build.sh): the window's own suite built for
# Windows against the cached Qt and run on its offscreen platform; then the zipped program
# started on Xvfb, which must show its window with its title and convert a clip typed into
# its input field. The screenshot of that window goes to docs/windows-screenshot.png.
set -euo pipefail
source "$(dirname "$0")/common.sh"
jobs=${TARVO_JOBS:-6}

install_missing xvfb xauth xdotool xclip imagemagick unzip fonts-dejavu-core
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
# Paths are converted in the console prefix: a wine started in the GUI prefix without a display
# leaves it a wineserver without one, and the windows of every later program there never show.
windows_path() { WINEPREFIX="$cache/wineprefix" "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
out="$repo/build/windows"
passed=${passed:-0}
failed=${failed:-0}

# -- The window's suite ---------------------------------------------------------------------
# (bash scripts/windows/window_test.sh --program: the zipped program alone)
if [ "${1:-}" != "--program" ]; then
export WINEPREFIX="$cache/wineprefix-gui"
build="$out/ui-tests"
"$qt_prefix/bin/qt-cmake" -G Ninja -S "$repo" -B "$build" -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVO_BUILD_BENCH=OFF -DTARVO_WERROR=ON -DGTest_DIR="$cache/gtest/lib/cmake/GTest" >/dev/null
ninja -C "$build" -j"$jobs" ui_tests ui_close_during_job tarvo_fake_tool

dll_path="$(windows_path "$cache/ffmpeg/bin");$(windows_path "$qt_prefix/bin")"
for d in "${runtime_dirs[@]}"; do dll_path+=";$(windows_path "$d")"; done
echo "== ui_tests under Wine"
set +e
# Wine wants a display even for Qt's offscreen platform: its message windows need one.
xvfb-run -a -s "-screen 0 1280x900x24" env WINEPATH="$dll_path" \
  QT_PLUGIN_PATH="$(windows_path "$qt_prefix/plugins")" QT_QPA_PLATFORM=offscreen \
  QT_QPA_OFFSCREEN_NO_GLX=1 "$wine" "$build/tests/ui/ui_tests.exe" --gtest_color=no \
  >"$out/ui_tests.log" 2>&1
rc=$?
set -e
grep -E '^\[  (FAILED|PASSED) |^\[==========\]' "$out/ui_tests.log" | grep -v "listed below" || true
ok=$(grep -c '^\[       OK \]' "$out/ui_tests.log" || true)
bad=$(grep -c '^\[  FAILED  \] [^ ]*\.[^ ]* (' "$out/ui_tests.log" || true)
if [ "$rc" -ne 0 ] && [ "$bad" -eq 0 ]; then echo "ui_tests ended with status $rc"; bad=1; fi
passed=$((passed + ok))
failed=$((failed + bad))
fi

# -- The zipped program on Xvfb -------------------------------------------------------------
# The prefix of the window's suite: one that Wine has only ever started with a display.
export WINEPREFIX="$cache/wineprefix-gui"
# A wineserver left from the suite's run belongs to that run's display, which is gone: the
# program gets a wineserver of its own, started under its display.
"${wine%/*}/wineserver" -k 2>/dev/null || true
"${wine%/*}/wineserver" -w 2>/dev/null || true
run="$out/zip-run"
rm -rf "$run"
mkdir -p "$run/clips" "$run/config"
unzip -q "$out/tarvo-studio-windows-x64.zip" -d "$run"
clip_name="ünïcødé ✨ clip.mov"
# Made in the console prefix: a GUI prefix whose Wine first starts without a display shows no
# windows afterwards.
(cd "$run/clips" && WINEPREFIX="$cache/wineprefix" "$wine" \
  "$cache/ffmpeg/bin/ffmpeg.exe" -hide_banner -loglevel error -y -f lavfi \
  -i "testsrc2=s=320x240:r=15:d=2,format=argb,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='255*X/W'" \
  -c:v qtrle "$clip_name")
[ -f "$run/clips/$clip_name" ] || { echo "no clip made"; exit 1; }

cat >"$run/drive.sh" <<DRIVE
set -u
cd "$run/tarvo-studio"
# Remembered settings of its own, as on a first start.
WINEPATH="$(windows_path "$cache/ffmpeg/bin")" XDG_CONFIG_HOME="$(windows_path "$run/config")" \
  "$wine" tarvo-studio.exe >"$run/app.log" 2>&1 &
app=\$!
# The id of the first window whose title is exactly \$1, within \$2 seconds.
window_named() {
  local i found
  for i in \$(seq 1 "\$2"); do
    found=\$(xdotool search --name "^\$1\$" 2>/dev/null | head -n 1)
    [ -n "\$found" ] && { echo "\$found"; return; }
    sleep 1
  done
}
id=\$(window_named "Tarvo Studio - Alvenna" 120)
[ -n "\$id" ] || { echo "no window"; kill \$app; exit 1; }
echo "window: \$(xdotool getwindowname "\$id")"
sleep 3
# The clip's name pasted into the input field (typing cannot give its non-ASCII letters),
# then Start Conversion; places in the 1100x760 window.
printf '%s' "$(windows_path "$run/clips/$clip_name")" | xclip -selection clipboard
xdotool mousemove --window "\$id" 600 133 click 1
sleep 1
xdotool key --window "\$id" ctrl+v
sleep 1
xdotool key --window "\$id" Tab
xdotool mousemove --window "\$id" 933 290 click 1
done_box=\$(window_named Done 240)
sleep 1
import -window root "$run/done.png"
[ -n "\$done_box" ] && xdotool key --window "\$done_box" Return
sleep 2
import -window "\$id" "$run/window.png"
kill \$app
wait \$app 2>/dev/null
[ -n "\$done_box" ] || { echo "no Done box"; exit 1; }
DRIVE
echo "== the zipped program under Wine on Xvfb"
if xvfb-run -a -s "-screen 0 1280x900x24" bash "$run/drive.sh"; then
  output="$run/clips/output.webm"
  if [ -f "$output" ] && ffprobe -v error -show_entries stream_tags=alpha_mode -of csv=p=0 \
       "$output" | grep -q 1; then
    echo "converted from the window: $output ($(stat -c %s "$output") bytes, alpha kept)"
    passed=$((passed + 1))
    cp "$run/window.png" "$repo/docs/windows-screenshot.png"
  else
    echo "the window reported Done but left no WebM with alpha"
    failed=$((failed + 1))
  fi
else
  failed=$((failed + 1))
fi
export passed failed
