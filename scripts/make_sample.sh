#!/usr/bin/env bash
# Makes the built-in sample media with FFmpeg's lavfi sources into the given folder
# (once; existing files are kept): a reference with clear cuts and three footage
# clips, one of them without audio and one in portrait.
set -euo pipefail
folder=${1:-sample}
mkdir -p "$folder"
ff=(ffmpeg -nostdin -v error -y)
x264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p)

# Reference: 8 s in four looks with hard cuts at 2, 3.5 and 6 s.
if [ ! -f "$folder/reference.mp4" ]; then
  "${ff[@]}" \
    -f lavfi -i "testsrc2=size=640x360:rate=30:duration=2" \
    -f lavfi -i "smptebars=size=640x360:rate=30:duration=1.5" \
    -f lavfi -i "mandelbrot=size=640x360:rate=30,trim=duration=2.5" \
    -f lavfi -i "color=c=0x4F46E5:size=640x360:rate=30:duration=2" \
    -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=8" \
    -filter_complex "[0:v][1:v][2:v][3:v]concat=n=4:v=1:a=0,format=yuv420p[v]" \
    -map "[v]" -map 4:a "${x264[@]}" -c:a aac "$folder/reference.mp4"
fi
# Footage 1: landscape 12 s with sound and a scene change at 6 s.
if [ ! -f "$folder/footage-1.mp4" ]; then
  "${ff[@]}" \
    -f lavfi -i "testsrc=size=1280x720:rate=30:duration=6" \
    -f lavfi -i "rgbtestsrc=size=1280x720:rate=30:duration=6" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=12" \
    -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0,format=yuv420p[v]" \
    -map "[v]" -map 2:a "${x264[@]}" -c:a aac "$folder/footage-1.mp4"
fi
# Footage 2: 25 fps, 9 s, no audio.
if [ ! -f "$folder/footage-2.mp4" ]; then
  "${ff[@]}" -f lavfi -i "gradients=size=960x540:rate=25:duration=9:speed=0.02" \
    -an "${x264[@]}" "$folder/footage-2.mp4"
fi
# Footage 3: portrait phone-style 7 s with sound.
if [ ! -f "$folder/footage-3.mp4" ]; then
  "${ff[@]}" \
    -f lavfi -i "testsrc2=size=720x1280:rate=30:duration=7" \
    -f lavfi -i "sine=frequency=550:sample_rate=48000:duration=7" \
    -map 0:v -map 1:a "${x264[@]}" -c:a aac "$folder/footage-3.mp4"
fi
