#!/usr/bin/env bash
# Remakes the icon's PNG sizes from its SVG (data/icons/scalable) with rsvg-convert
# (Debian's librsvg2-bin, which scripts/setup.sh installs). Run by hand after the SVG
# changes; the PNGs are committed with it.
set -euo pipefail
cd "$(dirname "$0")/.."
id=io.github.kadrel.kadrel
for size in 48 128 256; do
  mkdir -p "data/icons/${size}x${size}"
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "data/icons/${size}x${size}/$id.png" "data/icons/scalable/$id.svg"
done
