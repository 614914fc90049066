#!/usr/bin/env bash
# Takes the README's screenshots again: builds the picture taker (an optimised build in
# build/screenshot), makes clips with transparency from ffmpeg's test sources, and drives the
# real window with them under Xvfb.
#
#   bash scripts/screenshot.sh [OUTPUT_PNG [DROPPED_PNG]]
#   bash scripts/screenshot.sh --look [AFTER_PNG [BEFORE_PNG]]
#   bash scripts/screenshot.sh --queue [RUNNING_PNG [FINISHED_PNG]]
#
# The first converts an alert clip, capturing the window once the status bar shows the pass,
# its share and the time left. OUTPUT_PNG defaults to docs/screenshot.png; DROPPED_PNG, when
# given, also captures the window right after the clip was dropped on it.
#
# With --look, a soft glow is dropped on the Look page and converted at speed 8; AFTER_PNG
# (default docs/look.png) shows the page after the conversion, BEFORE_PNG, when given, before.
#
# With --queue, a pack of four alerts is dropped on the window and converted with Convert all;
# RUNNING_PNG (default docs/queue.png) shows the Queue tab while the second one converts,
# FINISHED_PNG, when given, once all are done.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=""
case "${1:-}" in
  --look | --queue)
    mode="${1#--}"
    shift
    ;;
esac
case "$mode" in
  look) default_png=docs/look.png ;;
  queue) default_png=docs/queue.png ;;
  *) default_png=docs/screenshot.png ;;
esac
out_png="$(realpath -m "${1:-$default_png}")"
second_png="${2:+$(realpath -m "$2")}"

bash scripts/setup.sh
build=build/screenshot
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_TESTS=OFF -DTARVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j6 --target tarvo_readme_shot >/dev/null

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

case "$mode" in
  look)
    clip="$work/soft-glow.mov"
    # A warm glow whose alpha falls off like a Gaussian from the middle and breathes over 3 s,
    # with a white core, as ProRes 4444 with alpha.
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i \
      "color=c=0xffa020:s=640x360:r=30:d=3,format=yuva444p,
       geq=lum='lum(X,Y)+(235-lum(X,Y))*exp(-((X-W/2)^2+(Y-H/2)^2)/800)':cb='cb(X,Y)':cr='cr(X,Y)':
       a='255*exp(-((X-W/2)^2+(Y-H/2)^2)/(2*pow(55+25*sin(2*PI*T/3),2)))',format=yuva444p10le" \
      -c:v prores_ks -profile:v 4444 "$clip"
    driver_args=(--look "$clip" "${second_png:-$work/before.png}" "$out_png")
    ;;
  queue)
    clips=()
    for alert in follow:3 sub:4 raid:3 donation:5; do
      clip="$work/${alert%%:*}-alert.mov"
      make_alert "$clip" 640x360 240x135 "${alert##*:}"
      clips+=("$clip")
    done
    driver_args=(--queue "$out_png" "${second_png:-/dev/null}" "${clips[@]}")
    ;;
  *)
    clip="$work/follower-alert.mov"
    make_alert "$clip" 1280x720 480x270 12
    driver_args=("$clip" "$out_png" ${second_png:+"$second_png"})
    ;;
esac

mkdir -p "$(dirname "$out_png")"
xvfb-run -a -s "-screen 0 1280x900x24" "$build/tools/readme_shot/tarvo_readme_shot" "${driver_args[@]}"
echo "Screenshot: $out_png ($(stat -c %s "$out_png") bytes)"
