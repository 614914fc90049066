#!/usr/bin/env bash
# Takes the README's screenshots again: builds the picture taker (an optimised build in
# build/screenshot), makes a clip with transparency from ffmpeg's test sources, and drives the
# real window with it under Xvfb.
#
#   bash scripts/screenshot.sh [OUTPUT_PNG [DROPPED_PNG]]
#   bash scripts/screenshot.sh --look [AFTER_PNG [BEFORE_PNG]]
#
# The first converts an alert clip, capturing the window once the status bar shows the pass,
# its share and the time left. OUTPUT_PNG defaults to docs/screenshot.png; DROPPED_PNG, when
# given, also captures the window right after the clip was dropped on it.
#
# With --look, a soft glow is dropped on the Look page and converted at speed 8; AFTER_PNG
# (default docs/look.png) shows the page after the conversion, BEFORE_PNG, when given, before.
set -euo pipefail
cd "$(dirname "$0")/.."
look=""
if [[ "${1:-}" == "--look" ]]; then
  look=1
  shift
fi
default_png=docs/screenshot.png
[[ -z "$look" ]] || default_png=docs/look.png
out_png="$(realpath -m "${1:-$default_png}")"
second_png="${2:+$(realpath -m "$2")}"

bash scripts/setup.sh
build=build/screenshot
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_TESTS=OFF -DTARVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j6 --target tarvo_readme_shot >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [[ -n "$look" ]]; then
  clip="$work/soft-glow.mov"
  # A warm glow whose alpha falls off like a Gaussian from the middle and breathes over 3 s,
  # with a white core, as ProRes 4444 with alpha.
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i \
    "color=c=0xffa020:s=640x360:r=30:d=3,format=yuva444p,
     geq=lum='lum(X,Y)+(235-lum(X,Y))*exp(-((X-W/2)^2+(Y-H/2)^2)/800)':cb='cb(X,Y)':cr='cr(X,Y)':
     a='255*exp(-((X-W/2)^2+(Y-H/2)^2)/(2*pow(55+25*sin(2*PI*T/3),2)))',format=yuva444p10le" \
    -c:v prores_ks -profile:v 4444 "$clip"
  driver_args=(--look "$clip" "${second_png:-$work/before.png}" "$out_png")
else
  clip="$work/follower-alert.mov"
  # A 720p test card sliding over a fully transparent background, as ProRes 4444 with alpha.
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i \
    "color=c=black@0.0:s=1280x720:r=30:d=12,format=yuva420p[bg];
     testsrc2=s=480x270:r=30:d=12[card];
     [bg][card]overlay=x='(W-w)*t/12':y=(H-h)/2:format=yuv420:shortest=1,format=yuva444p10le[out0]" \
    -f lavfi -i "sine=f=660:d=12" -map 0:v -map 1:a -shortest \
    -c:v prores_ks -profile:v 4444 -c:a pcm_s16le "$clip"
  driver_args=("$clip" "$out_png" ${second_png:+"$second_png"})
fi

mkdir -p "$(dirname "$out_png")"
xvfb-run -a -s "-screen 0 1280x900x24" "$build/tools/readme_shot/tarvo_readme_shot" "${driver_args[@]}"
echo "Screenshot: $out_png ($(stat -c %s "$out_png") bytes)"
