#!/usr/bin/env bash
# Benchmark of one whole draft run on a realistic input set (made once into
# bench/media): a 30 s 1080p reference with a dozen cuts and six footage clips
# of 20-60 s, among them a portrait phone-style clip, a 25 fps clip without
# audio and a 60 fps clip. Prints wall time, the run's own phase timings, how
# many seconds of draft were rendered per wall second, the CPU share and peak
# memory of the kadrel process itself (not its FFmpeg children), and how long
# the program takes to print its usage line (the command line's start-up cost).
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

# Start-up: the usage line, the best and the median of 21 runs.
usage_runs=()
for _ in $(seq 21); do
  t0=$(date +%s%N)
  "$kadrel" --help 2>/dev/null || true
  t1=$(date +%s%N)
  usage_runs+=($(( (t1 - t0) / 1000 )))
done
usage_sorted=($(printf '%s\n' "${usage_runs[@]}" | sort -n))
usage_best_us=${usage_sorted[0]}
usage_median_us=${usage_sorted[10]}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
ticks=$(getconf CLK_TCK)
start=$(date +%s.%N)
"$kadrel" --preview "Bench run: add captions and trim the intro" "$out" "$media/reference.mp4" \
  "$media"/footage-1.mp4 "$media"/footage-2.mov "$media"/footage-3.mp4 \
  "$media"/footage-4.mp4 "$media"/footage-5.mp4 "$media"/footage-6.m4v >"$out/stdout" 2>"$out/stderr" &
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
  sleep 0.02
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
    -v ticks="$cpu_ticks" -v hz="$ticks" -v peak="$peak_kb" \
    -v usage_best="$usage_best_us" -v usage_median="$usage_median_us" 'BEGIN {
  printf "wall time                 %.2f s\n", wall
  printf "scan_ms                   %d\n", scan
  printf "render_ms                 %d\n", render
  printf "drafts rendered           %.2f s of video, %.3f s per wall second\n", drafts, drafts / wall
  printf "kadrel CPU time           %.3f s, %.3f %% of wall time (target under 2 %%)\n", ticks / hz, 100 * ticks / hz / wall
  printf "kadrel peak memory        %.1f MB of its own during the whole run (target under 16 MB)\n", peak / 1024
  printf "usage line                %.1f ms best, %.1f ms median of 21 runs (target under 10 ms)\n", usage_best / 1000, usage_median / 1000
}'

# Writing the five MLT projects at the largest plan a run makes, timed apart from the run.
mlt_bench=build/src/media/mlt_project_bench
if [ -x "$mlt_bench" ]; then
  mkdir "$out/mlt-bench"
  read -r mlt_median mlt_worst < <("$mlt_bench" "$out/mlt-bench")
  printf "five MLT projects         %s ms median, %s ms worst of 50 (target under 5 ms)\n" "$mlt_median" "$mlt_worst"
fi
