#!/usr/bin/env bash
# Takes the README's screenshots again: builds the picture taker (an optimised build in
# build/screenshot), makes alert clips with transparency from ffmpeg's test sources, and
# converts them through the real window under Xvfb.
#
#   bash scripts/screenshot.sh [OUTPUT_PNG [DROPPED_PNG]]
#   bash scripts/screenshot.sh --queue [RUNNING_PNG [FINISHED_PNG]]
#
# The first form captures the window once the status bar shows the pass, its share and the
# time left; OUTPUT_PNG defaults to docs/screenshot.png, and DROPPED_PNG, when given, also
# captures the window right after the clip was dropped on it. The second drops a pack of four
# alerts on the window, converts them with Convert all and captures the Queue tab while the
# second one converts (RUNNING_PNG, by default docs/queue.png) and, when given, once all are
# done (FINISHED_PNG).
set -euo pipefail
cd "$(dirname "$0")/.."
queue=
if [ "${1:-}" = --queue ]; then
  queue=1
  shift
  out_png="$(realpath -m "${1:-docs/queue.png}")"
  finished_png="$(realpath -m "${2:-/dev/null}")"
else
  out_png="$(realpath -m "${1:-docs/screenshot.png}")"
  dropped_png="${2:+$(realpath -m "$2")}"
fi

bash scripts/setup.sh
build=build/screenshot
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_TESTS=OFF -DTARVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j8 --target tarvo_readme_shot >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The pictures show the program as it first starts, whatever this machine's user set before.
export XDG_CONFIG_HOME="$work/config"

# A test card sliding over a fully transparent background, as ProRes 4444 with alpha.
make_alert() { # OUT SIZE CARD_SIZE SECONDS
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i \
    "color=c=black@0.0:s=$2:r=30:d=$4,format=yuva420p[bg];
     testsrc2=s=$3:r=30:d=$4[card];
     [bg][card]overlay=x='(W-w)*t/$4':y=(H-h)/2:format=yuv420:shortest=1,format=yuva444p10le[out0]" \
    -f lavfi -i "sine=f=660:d=$4" -map 0:v -map 1:a -shortest \
    -c:v prores_ks -profile:v 4444 -c:a pcm_s16le "$1"
}

mkdir -p "$(dirname "$out_png")"
shot="$build/tools/readme_shot/tarvo_readme_shot"
if [ -n "$queue" ]; then
  clips=()
  for alert in follow:3 sub:4 raid:3 donation:5; do
    clip="$work/${alert%%:*}-alert.mov"
    make_alert "$clip" 640x360 240x135 "${alert##*:}"
    clips+=("$clip")
  done
  xvfb-run -a -s "-screen 0 1280x900x24" "$shot" --queue "$out_png" "$finished_png" "${clips[@]}"
else
  clip="$work/follower-alert.mov"
  make_alert "$clip" 1280x720 480x270 12
  xvfb-run -a -s "-screen 0 1280x900x24" "$shot" "$clip" "$out_png" ${dropped_png:+"$dropped_png"}
fi
echo "Screenshot: $out_png ($(stat -c %s "$out_png") bytes)"
