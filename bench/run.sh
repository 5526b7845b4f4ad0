#!/usr/bin/env bash
# Benchmark of one whole draft run on a realistic input set (made once into
# bench/media): a 30 s 1080p reference with a dozen cuts and six footage clips
# of 20-60 s, among them a portrait phone-style clip, a 25 fps clip without
# audio, a 60 fps clip and a phone-style 4K HLG clip (10-bit HEVC). Prints wall
# time, the run's own phase timings, how many seconds of draft were rendered per
# wall second, the CPU share and peak memory of the kadrel process itself (not its
# FFmpeg children), and what tone-mapping the HDR clip costs per shot encode.
set -euo pipefail
cd "$(dirname "$0")/.."
kadrel=${KADREL:-build/src/main/kadrel}
media=bench/media
[ -x "$kadrel" ] || { echo "Build first: bash scripts/build.sh" >&2; exit 1; }
mkdir -p "$media"
ff=(ffmpeg -nostdin -v error -y)
x264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p)

if [ ! -f "$media/reference.mp4" ]; then
  # Twelve looks of uneven length: 13 shots, 12 cuts, 30 s in all.
  lengths=(1.5 2.5 2 3 1.5 2.5 3 2 2.5 2 3 2 2.5)
  sources=(testsrc2 smptebars mandelbrot rgbtestsrc testsrc smptehdbars gradients
           testsrc2 pal100bars mandelbrot yuvtestsrc gradients smptebars)
  inputs=(); chain=""
  for i in "${!lengths[@]}"; do
    inputs+=(-f lavfi -i "${sources[$i]}=size=1920x1080:rate=30,trim=duration=${lengths[$i]},setpts=PTS-STARTPTS,hue=h=$((i * 27))")
    chain+="[$i:v]"
  done
  n=${#lengths[@]}
  "${ff[@]}" "${inputs[@]}" -f lavfi -i "sine=frequency=220:sample_rate=48000:duration=30" \
    -filter_complex "${chain}concat=n=$n:v=1:a=0,format=yuv420p[v]" -map "[v]" -map "$n:a" \
    "${x264[@]}" -c:a aac "$media/reference.mp4"
fi
make_clip() {  # name source size rate seconds audio(yes/no) [extra output args]
  local name=$1 source=$2 size=$3 rate=$4 seconds=$5 audio=$6; shift 6
  [ -f "$media/$name" ] && return
  local args=(-f lavfi -i "$source=size=$size:rate=$rate,trim=duration=$seconds")
  if [ "$audio" = yes ]; then
    args+=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -c:a aac)
  else
    args+=(-an)
  fi
  "${ff[@]}" "${args[@]}" "${x264[@]}" "$@" "$media/$name"
}
make_clip footage-1.mp4 testsrc2 1920x1080 30 40 yes
make_clip footage-2.mov smptehdbars 1920x1080 30 20 yes
make_clip footage-3.mp4 testsrc2 1080x1920 30 30 yes -metadata:s:v:0 rotate=0
make_clip footage-4.mp4 gradients 1280x720 25 45 no
make_clip footage-5.mp4 mandelbrot 1920x1080 60 25 yes
make_clip footage-6.m4v rgbtestsrc 1920x1080 30 60 yes
if [ ! -f "$media/footage-7.mov" ]; then
  # What an iPhone writes by default: 4K HLG, BT.2020, 10-bit HEVC, with sound.
  "${ff[@]}" -f lavfi -i "testsrc2=size=3840x2160:rate=30,trim=duration=12,format=gbrpf32le,zscale=tin=bt709:t=arib-std-b67:pin=bt709:p=bt2020:npl=100,zscale=m=bt2020nc:r=tv,format=yuv420p10le" \
    -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=12" -c:a aac \
    -c:v libx265 -preset ultrafast -x265-params log-level=error -tag:v hvc1 \
    -colorspace bt2020nc -color_primaries bt2020 -color_trc arib-std-b67 -color_range tv "$media/footage-7.mov"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
ticks=$(getconf CLK_TCK)
start=$(date +%s.%N)
"$kadrel" --preview "Bench run: add captions and trim the intro" "$out" "$media/reference.mp4" \
  "$media"/footage-1.mp4 "$media"/footage-2.mov "$media"/footage-3.mp4 \
  "$media"/footage-4.mp4 "$media"/footage-5.mp4 "$media"/footage-6.m4v "$media"/footage-7.mov \
  >"$out/stdout" 2>"$out/stderr" &
pid=$!
# Sample the process's own counters until it ends; the last sample stands for the run.
cpu_ticks=0; peak_kb=0
while kill -0 "$pid" 2>/dev/null; do
  if stat_line=$(cat "/proc/$pid/stat" 2>/dev/null); then
    fields=(${stat_line##*) })
    cpu_ticks=$(( fields[11] + fields[12] ))   # utime + stime of kadrel itself
  fi
  hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$hwm" ] && [ "$hwm" -gt "$peak_kb" ] && peak_kb=$hwm
  sleep 0.05
done
wait "$pid" || { cat "$out/stderr" >&2; exit 1; }
end=$(date +%s.%N)
run=$(cat "$out/stdout")

draft_seconds=0
for p in Instagram TikTok Facebook YouTube X; do
  d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$run/$p/$p.mp4")
  draft_seconds=$(awk -v a="$draft_seconds" -v b="$d" 'BEGIN {print a + b}')
done
wall=$(awk -v a="$end" -v b="$start" 'BEGIN {print a - b}')
timing=$(tr -d ' \n' < "$run/Timing.json")
scan_ms=$(sed -E 's/.*"scan_ms":([0-9]+).*/\1/' <<<"$timing")
render_ms=$(sed -E 's/.*"render_ms":([0-9]+).*/\1/' <<<"$timing")
awk -v wall="$wall" -v scan="$scan_ms" -v render="$render_ms" -v drafts="$draft_seconds" \
    -v ticks="$cpu_ticks" -v hz="$ticks" -v peak="$peak_kb" 'BEGIN {
  printf "wall time                 %.2f s\n", wall
  printf "scan_ms                   %d\n", scan
  printf "render_ms                 %d\n", render
  printf "drafts rendered           %.2f s of video, %.3f s per wall second\n", drafts, drafts / wall
  printf "kadrel CPU time           %.3f s, %.3f %% of wall time (target under 2 %%)\n", ticks / hz, 100 * ticks / hz / wall
  printf "kadrel peak memory        %.1f MB (target under 64 MB)\n", peak / 1024
}'

# Tone-mapping cost: one 5 s shot of the HLG clip encoded as a draft shot is, with the
# chain render.cpp's canvas_filter builds for it and with the plain chain an SDR clip
# gets; best of three, in wall time and in FFmpeg's CPU time (the steadier figure on a
# busy machine), per canvas shape.
fit() {  # width height: the scale size expressions of the shot chain
  echo "w='trunc(min($1,round($2*iw*sar/ih))/2)*2':h='trunc(min($2,round($1*ih/(iw*sar)))/2)*2'"
}
shot_seconds() {  # width height fitting-stage [global options]; prints "wall cpu"
  local w=$1 h=$2 stage=$3 best_wall="" best_cpu="" wall user sys
  shift 3
  local vf="fps=30:start_time=0,tpad=stop_mode=clone:stop=2,$stage,pad=$w:$h:(ow-iw)/2:(oh-ih)/2:black,setsar=1,format=yuv420p,setparams=range=tv:color_primaries=bt709:color_trc=bt709:colorspace=bt709"
  for _ in 1 2 3; do
    rm -f "$out/shot.mp4"
    read -r wall user sys < <( { TIMEFORMAT='%R %U %S'; time ffmpeg -v error -nostdin -n "$@" -noaccurate_seek -ss 2 \
      -i "$media/footage-7.mov" \
      -filter_complex "[0:a:0]aresample=48000:async=1:first_pts=0,aformat=channel_layouts=stereo,apad,atrim=end_sample=240000,asplit[shot][pcm]" \
      -map 0:v:0 -map "[shot]" -t 5 -vf "$vf" -movie_timescale 48000 -c:a aac -c:v libx264 -crf 19 \
      -preset veryfast -threads 4 "$out/shot.mp4" -map "[pcm]" -f f32le pipe:1 >/dev/null; } 2>&1 )
    best_wall=$(awk -v d="$wall" -v b="$best_wall" 'BEGIN {print (b == "" || d < b) ? d : b}')
    best_cpu=$(awk -v d="$user" -v e="$sys" -v b="$best_cpu" 'BEGIN {print (b == "" || d + e < b) ? d + e : b}')
  done
  echo "$best_wall $best_cpu"
}
tone_map="tin=arib-std-b67:t=linear:p=bt709:npl=100,format=gbrpf32le,tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p"
for canvas in 1920x1080 1080x1920; do
  w=${canvas%x*}; h=${canvas#*x}
  read -r plain_wall plain_cpu < <(shot_seconds "$w" "$h" "scale=$(fit "$w" "$h")")
  read -r mapped_wall mapped_cpu < <(shot_seconds "$w" "$h" \
    "zscale=$(fit "$w" "$h"):f=bicubic:rin=limited:min=bt2020nc:pin=bt2020:$tone_map" -filter_threads 8)
  awk -v c="$canvas" -v pw="$plain_wall" -v pc="$plain_cpu" -v mw="$mapped_wall" -v mc="$mapped_cpu" 'BEGIN {
    printf "tone-mapping %-13s%.2f x wall (%.2f s against %.2f s), %.2f x CPU (target at most 1.3 x)\n", c, mw / pw, mw, pw, mc / pc
  }'
done
