#!/usr/bin/env bash
# Benchmark of the draft run's schedule on a realistic input set (made once into
# bench/media): a 30 s 1080p reference with a dozen cuts and seven footage clips
# of 12-60 s, among them a portrait phone-style clip, a 25 fps clip without
# audio, a 60 fps clip and a phone-style 4K HLG clip (10-bit HEVC).
#
# One call runs the same draft twice with bench/kadrel_bench: first on the
# earlier fixed schedule (three inputs measured at once, then two platform jobs
# at once, each encoding its shots one after another), then on the schedule
# kadrel itself uses (or the one given, e.g. encodes=5). It prints both wall
# times and their ratio, the new run's own CPU share and peak memory (its FFmpeg
# children not counted), and checks that both runs wrote the same shot files,
# cut lists, concat lists and joined drafts byte for byte.
#
#   bash bench/run.sh [machine|encodes=N]
#   taskset -c 0,1 bash bench/run.sh      # the same on two cores
#
# It also prints how long the program takes to print its usage line (the
# command line's start-up cost), how long writing a run's five MLT projects
# takes, and what tone-mapping the HDR clip costs per shot encode.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${KADREL_BENCH:-build/bench/kadrel_bench}
kadrel=${KADREL:-build/src/cli/kadrel}
mlt_bench=${KADREL_MLT_BENCH:-build/bench/mlt_project_bench}
tone_map_bench=${KADREL_TONE_MAP_BENCH:-build/bench/tone_map_bench}
new_schedule=${1:-machine}
media=bench/media
for program in "$bench" "$kadrel" "$mlt_bench" "$tone_map_bench"; do
  [ -x "$program" ] || { echo "Build first: bash scripts/build.sh" >&2; exit 1; }
done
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
clips=("$media"/footage-1.mp4 "$media"/footage-2.mov "$media"/footage-3.mp4
       "$media"/footage-4.mp4 "$media"/footage-5.mp4 "$media"/footage-6.m4v "$media"/footage-7.mov)

# run NAME SCHEDULE: one draft run into $out/NAME; its report lands in $out/NAME.report.
run() {
  mkdir "$out/$1"
  local start end
  start=$(date +%s.%N)
  "$bench" "$2" "$out/$1" "$media/reference.mp4" "${clips[@]}" >"$out/$1.report" 2>"$out/$1.stderr" ||
    { cat "$out/$1.stderr" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "outer_wall_s $(awk -v a="$end" -v b="$start" 'BEGIN {print a - b}')" >>"$out/$1.report"
}
field() { awk -v k="$2" '$1 == k {print $2}' "$out/$1.report"; }
timing() { tr -d ' \n' <"$(field "$1" run_folder)/Timing.json" | sed -E "s/.*\"$2\":([0-9]+).*/\1/"; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
run today by-platform
run new "$new_schedule"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# Writing the five MLT projects at the largest plan a run makes, timed apart from the run.
mkdir "$out/mlt-bench"
read -r mlt_median mlt_worst < <("$mlt_bench" "$out/mlt-bench")

# The same files, byte for byte, whatever the schedule.
compared=0; differing=()
today_run=$(field today run_folder); new_run=$(field new run_folder)
for p in Instagram TikTok Facebook YouTube X; do
  for f in "$today_run/$p"/shot-*.mp4 "$today_run/$p/cuts.tsv" "$today_run/$p/sequence.ffconcat" "$today_run/$p/$p.mp4"; do
    compared=$((compared + 1))
    cmp -s "$f" "$new_run/$p/${f##*/}" || differing+=("$p/${f##*/}")
  done
  [ "$(ls "$today_run/$p")" = "$(ls "$new_run/$p")" ] || differing+=("$p (file names)")
done

awk -v today="$(field today wall_ms)" -v new="$(field new wall_ms)" \
    -v today_scan="$(timing today scan_ms)" -v today_render="$(timing today render_ms)" \
    -v new_scan="$(timing new scan_ms)" -v new_render="$(timing new render_ms)" \
    -v measuring="$(field new measuring_workers)" -v encodes="$(field new rendering_workers)" \
    -v cpu="$(field new cpu_ms)" -v peak="$(field new peak_kb)" \
    -v today_cpu="$(field today cpu_ms)" -v today_peak="$(field today peak_kb)" \
    -v usage_best="$usage_best_us" -v usage_median="$usage_median_us" \
    -v processors="$(nproc)" -v before="$load_before" -v after="$load_after" 'BEGIN {
  printf "processors usable          %d (load average before %s, after %s)\n", processors, before, after
  printf "today: 3 measuring, 2 platform jobs shot after shot\n"
  printf "  wall time                %.2f s (scan %d ms, render %d ms)\n", today / 1000, today_scan, today_render
  printf "  own CPU, peak memory     %.3f s, %.1f MB\n", today_cpu / 1000, today_peak / 1024
  printf "new: %d measuring, %d shot encodes shared by all platforms\n", measuring, encodes
  printf "  wall time                %.2f s (scan %d ms, render %d ms)\n", new / 1000, new_scan, new_render
  printf "new / today                %.3f (target at most 0.6 on 15 cores, 1.05 on 2)\n", new / today
  printf "own CPU of the new run     %.3f s, %.3f %% of wall time (target under 2 %%)\n", cpu / 1000, 100 * cpu / new
  printf "own peak memory, new run   %.1f MB (target under 16 MB)\n", peak / 1024
  printf "usage line                 %.1f ms best, %.1f ms median of 21 runs (target under 10 ms)\n", usage_best / 1000, usage_median / 1000
}'
# Tone-mapping cost: one 5 s shot of the HLG clip encoded as a draft shot is, with its
# own chain and with the plain chain of the same clip read as BT.709 (bench/tone_map_bench).
mkdir "$out/tone-map-bench"
"$tone_map_bench" "$media/footage-7.mov" "$out/tone-map-bench"
printf "five MLT projects           %s ms median, %s ms worst of 50 (target under 5 ms)\n" "$mlt_median" "$mlt_worst"
if [ ${#differing[@]} -eq 0 ]; then
  echo "same files                 yes, all $compared shot files, cut lists, concat lists and drafts"
else
  echo "same files                 NO: ${differing[*]}"
  # Keep both runs for a closer look, and say how the shot files differ: each
  # encode's bytes should depend on its command alone, so any difference is a fault.
  rm -rf "$media/mismatch"; mkdir -p "$media/mismatch"
  cp -r "$today_run" "$media/mismatch/today"; cp -r "$new_run" "$media/mismatch/new"
  for f in "${differing[@]}"; do
    case "$f" in */shot-*.mp4)
      a="$today_run/$f"; b="$new_run/$f"
      frames() { ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
      audio() { ffmpeg -v error -i "$1" -map 0:a:0 -c copy -f md5 - 2>&1; }
      psnr=$(ffmpeg -v info -nostdin -i "$a" -i "$b" -lavfi "[0:v][1:v]psnr" -f null - 2>&1 |
             sed -n 's/.*PSNR.* average:\([^ ]*\).*/\1/p')
      same_audio=no; [ "$(audio "$a")" = "$(audio "$b")" ] && same_audio=yes
      echo "  $f: frames $(frames "$a") and $(frames "$b"), same audio $same_audio, picture PSNR $psnr dB"
    ;; esac
  done
  echo "  (both runs kept in $media/mismatch)"
  exit 1
fi
