#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the three files, validates the desktop
# entry and starts the installed program under a virtual X server.
set -euo pipefail
build_dir=$1 app_id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

entry=$prefix/share/applications/$app_id.desktop
icon=$prefix/share/icons/hicolor/scalable/apps/tarvo-studio.svg
program=$prefix/bin/tarvo-studio
for f in "$program" "$entry" "$icon"; do
  [ -f "$f" ] || { echo "missing after install: $f"; exit 1; }
done
[ -x "$program" ] || { echo "not executable: $program"; exit 1; }

report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report"; exit 1; }
[ -z "$report" ] || { echo "desktop-file-validate: $report"; exit 1; }
grep -q '^Exec=tarvo-studio$' "$entry"
grep -q '^Icon=tarvo-studio$' "$entry"
grep -q '<svg' "$icon"
for size in 16 32 48 128; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/tarvo-studio.png
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] ||
    { echo "not a ${size}x${size} icon: $png"; exit 1; }
done

# Without a display the program says so and fails, where Qt would abort.
set +e
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1)
status=$?
set -e
[ "$status" = 1 ] || { echo "without a display: status $status, $message"; exit 1; }
grep -q '^tarvo-studio: no display' <<<"$message" || { echo "without a display: $message"; exit 1; }

# A display that is named but has no server (a stale DISPLAY over ssh) likewise.
unused=1999
while [ -e "/tmp/.X11-unix/X$unused" ]; do unused=$((unused + 1)); done
set +e
message=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:$unused "$program" 2>&1)
status=$?
set -e
[ "$status" = 1 ] || { echo "with no server on :$unused: status $status, $message"; exit 1; }
grep -q "^tarvo-studio: cannot open the display (DISPLAY=:$unused)" <<<"$message" ||
  { echo "with no server on :$unused: $message"; exit 1; }
set +e
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" -platform nosuch 2>&1)
status=$?
set -e
[ "$status" = 1 ] || { echo "with -platform nosuch: status $status, $message"; exit 1; }
grep -q "^tarvo-studio: cannot open the display (-platform nosuch)" <<<"$message" ||
  { echo "with -platform nosuch: $message"; exit 1; }

# The program must come up on a real X display and still be running a few seconds later.
log=$prefix/run.log
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  "$1" >"$2" 2>&1 &
  pid=$!
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; echo "exited early with $?" >>"$2"; exit 1
  fi
  kill "$pid"; wait "$pid" 2>/dev/null || true
  # Started with its standard streams closed, it holds them with /dev/null, so that nothing
  # written to stderr lands in the display connection or a file that took the number.
  "$1" <&- >&- 2>&- &
  pid=$!
  sleep 3
  for fd in 0 1 2; do
    target=$(readlink "/proc/$pid/fd/$fd")
    if [ "$target" != /dev/null ]; then
      echo "fd $fd of a start with closed streams: $target" >>"$2"; kill "$pid"; exit 1
    fi
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true
' _ "$program" "$log" || { echo "installed program did not stay up:"; cat "$log"; exit 1; }
echo "installed program ran under Xvfb"
