#!/usr/bin/env bash
# Takes the pictures of the Look page: a soft glow with transparent edges, made from ffmpeg's
# test sources, dropped on the window, before and after the default form (at speed 8) has
# converted it, under Xvfb.
#
#   bash scripts/look_screenshot.sh [AFTER_PNG [BEFORE_PNG]]
#
# AFTER_PNG defaults to docs/look.png; BEFORE_PNG, when given, is the page before the
# conversion.
set -euo pipefail
cd "$(dirname "$0")/.."
after_png="$(realpath -m "${1:-docs/look.png}")"
before_png="${2:+$(realpath -m "$2")}"

bash scripts/setup.sh
build=build/screenshot
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_TESTS=OFF -DTARVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j6 --target tarvo_readme_shot >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clip="$work/soft-glow.mov"
before_png="${before_png:-$work/before.png}"
# A warm glow whose alpha falls off like a Gaussian from the middle and breathes over 3 s,
# with a white core, as ProRes 4444 with alpha.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i \
  "color=c=0xffa020:s=640x360:r=30:d=3,format=yuva444p,
   geq=lum='lum(X,Y)+(235-lum(X,Y))*exp(-((X-W/2)^2+(Y-H/2)^2)/800)':cb='cb(X,Y)':cr='cr(X,Y)':
   a='255*exp(-((X-W/2)^2+(Y-H/2)^2)/(2*pow(55+25*sin(2*PI*T/3),2)))',format=yuva444p10le" \
  -c:v prores_ks -profile:v 4444 "$clip"

mkdir -p "$(dirname "$after_png")" "$(dirname "$before_png")"
xvfb-run -a -s "-screen 0 1280x900x24" \
  "$build/tools/readme_shot/tarvo_readme_shot" --look "$clip" "$before_png" "$after_png"
echo "Screenshot: $after_png ($(stat -c %s "$after_png") bytes)"
