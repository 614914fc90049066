#!/usr/bin/env bash
# Renders the PNG copies of the program's SVG icon that the program shows as its window's icon.
# Run it after changing data/tarvo-studio.svg, and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || apt-get install -y -qq librsvg2-bin </dev/null
for size in 16 32 48 128; do
  rsvg-convert -w "$size" -h "$size" data/tarvo-studio.svg -o "data/icons/tarvo-studio-$size.png"
done
