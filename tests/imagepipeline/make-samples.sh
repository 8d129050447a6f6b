#!/usr/bin/env bash
# Fills a folder with JPEG files from an outside encoder (NAME.jpg) and with what an outside decoder makes of them
# (NAME.pnm).
set -euo pipefail

out=$1
mkdir -p "$out"

# A page with all that strains a decoder: gradients, hard black and white edges, saturated colours and noise.
page() {
  awk -v width="$1" -v height="$2" '
    function noise() { seed = (seed * 75 + 74) % 65537; return seed % 256 }
    BEGIN {
      print "P3", width, height, 255
      for (y = 0; y < height; y++) {
        for (x = 0; x < width; x++) {
          band = int(y / 23) % 4
          ink = (int(x / 3) + int(y / 5)) % 3 ? 255 : 0
          if (band == 0) print int(x * 255 / width), y % 256, (x + 2 * y) % 256
          if (band == 1) print ink, ink, ink
          if (band == 2) print int(x / 11) % 2 * 255, int(x / 22) % 2 * 255, int(x / 44) % 2 * 255
          if (band == 3) print noise(), noise(), noise()
        }
      }
    }'
}

# sample NAME WIDTH HEIGHT [CJPEG OPTIONS...]
sample() {
  page "$2" "$3" | cjpeg -baseline "${@:4}" >"$out/$1.jpg"
  djpeg -nosmooth -dct float -pnm "$out/$1.jpg" >"$out/$1.pnm"
}

for quality in 25 50 75 100; do
  sample "grey-q$quality" 192 96 -quality "$quality" -grayscale
  for sampling in 1x1 2x1 1x2 2x2 4x1; do
    sample "$sampling-q$quality" 211 101 -quality "$quality" -sample "$sampling"
  done
done
sample grey-2x2 77 93 -grayscale -sample 2x2
sample grey-optimised 333 95 -quality 95 -grayscale -optimize -restart 5B
sample optimised 333 95 -quality 90 -optimize
sample restart-rows 97 200 -restart 1
sample restart-mcus 97 99 -sample 2x1 -restart 1B
sample narrow 3 190 -sample 2x2
sample tiny 17 40 -optimize -restart 1B
sample tiny-grey 9 40 -optimize -grayscale
