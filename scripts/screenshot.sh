#!/usr/bin/env bash
# Takes the README's screenshot again: builds the picture taker (an optimised build in
# build/screenshot), makes an alert clip with transparency from ffmpeg's test sources, and
# converts it through the real window under Xvfb, capturing the window once the status bar
# shows the pass, its share and the time left.
#
#   bash scripts/screenshot.sh [OUTPUT_PNG [DROPPED_PNG]]
#
# OUTPUT_PNG defaults to docs/screenshot.png; DROPPED_PNG, when given, also captures the
# window right after the clip was dropped on it.
set -euo pipefail
cd "$(dirname "$0")/.."
out_png="$(realpath -m "${1:-docs/screenshot.png}")"
dropped_png="${2:+$(realpath -m "$2")}"

bash scripts/setup.sh
build=build/screenshot
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_TESTS=OFF -DTARVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j8 --target tarvo_readme_shot >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clip="$work/follower-alert.mov"
# A 720p test card sliding over a fully transparent background, as ProRes 4444 with alpha.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i \
  "color=c=black@0.0:s=1280x720:r=30:d=12,format=yuva420p[bg];
   testsrc2=s=480x270:r=30:d=12[card];
   [bg][card]overlay=x='(W-w)*t/12':y=(H-h)/2:format=yuv420:shortest=1,format=yuva444p10le[out0]" \
  -f lavfi -i "sine=f=660:d=12" -map 0:v -map 1:a -shortest \
  -c:v prores_ks -profile:v 4444 -c:a pcm_s16le "$clip"

mkdir -p "$(dirname "$out_png")"
xvfb-run -a -s "-screen 0 1280x900x24" \
  "$build/tools/readme_shot/tarvo_readme_shot" "$clip" "$out_png" ${dropped_png:+"$dropped_png"}
echo "Screenshot: $out_png ($(stat -c %s "$out_png") bytes)"
