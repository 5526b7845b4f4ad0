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
# Then the cache of finished work: the new schedule into an empty cache (against
# the run above, with the cache off), and again with another brief, which reuses
# every measurement and shot; their wall times, the cache's size after them, and
# that both wrote the same files as the run without the cache. The run without the
# cache and the one into an empty cache are made once more, in turn, and the best
# of each pair compared, so that the machine's own drift does not pass for the cost.
#
#   bash bench/run.sh [machine|encodes=N]
#   taskset -c 0,1 bash bench/run.sh      # the same on two cores
#   bash bench/run.sh shots [N]           # shot reproducibility instead (below)
#
# It also prints how long the program takes to print its usage line (the
# command line's start-up cost), how long writing a run's five MLT projects
# takes, what tone-mapping the HDR clip costs per shot encode, and what levelling
# the sound adds to the scans and the joins (bench/sound_bench).
#
# With "shots", it runs the new schedule once as built and once with x264's
# threaded lookahead left on (sync-lookahead not set), through an ffmpeg that
# notes every shot command, prints both wall times, and then runs each distinct
# shot command of each N times (16 unless given) at once and says how many shots
# gave the same bytes (shot file and PCM) in all N runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${KADREL_BENCH:-build/bench/kadrel_bench}
kadrel=${KADREL:-build/src/cli/kadrel}
mlt_bench=${KADREL_MLT_BENCH:-build/bench/mlt_project_bench}
tone_map_bench=${KADREL_TONE_MAP_BENCH:-build/bench/tone_map_bench}
sound_bench=${KADREL_SOUND_BENCH:-build/bench/sound_bench}
new_schedule=${1:-machine}
mode=schedules
repeats=16
if [ "$new_schedule" = shots ]; then
  mode=shots
  repeats=${2:-16}
  new_schedule=machine
fi
media=bench/media
for program in "$bench" "$kadrel" "$mlt_bench" "$tone_map_bench" "$sound_bench"; do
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
  "$kadrel" --help >/dev/null 2>&1 || true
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

# run NAME SCHEDULE [OPTION...]: one draft run into $out/NAME, with kadrel_bench's
# options (--cache DIR, --brief TEXT, --tools DIR); its report lands in $out/NAME.report.
run() {
  mkdir "$out/$1"
  local start end
  start=$(date +%s.%N)
  "$bench" "${@:3}" "$2" "$out/$1" "$media/reference.mp4" "${clips[@]}" >"$out/$1.report" 2>"$out/$1.stderr" ||
    { cat "$out/$1.stderr" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "outer_wall_s $(awk -v a="$end" -v b="$start" 'BEGIN {print a - b}')" >>"$out/$1.report"
}
field() { awk -v k="$2" '$1 == k {print $2}' "$out/$1.report"; }
timing() { tr -d ' \n' <"$(field "$1" run_folder)/Timing.json" | sed -E "s/.*\"$2\":([0-9]+).*/\1/"; }

if [ "$mode" = shots ]; then
  # An ffmpeg that notes each shot command's arguments (one file each, NUL-separated)
  # and, with KADREL_BENCH_THREADED_LOOKAHEAD=1, leaves x264's threaded lookahead on.
  mkdir "$out/tools" "$out/commands"
  ln -s "$(command -v ffprobe)" "$out/tools/ffprobe"
  cat >"$out/tools/ffmpeg" <<WRAPPER
#!/usr/bin/env bash
args=("\$@")
if [ "\${KADREL_BENCH_THREADED_LOOKAHEAD:-}" = 1 ]; then
  kept=(); skip=0
  for a in "\${args[@]}"; do
    if [ \$skip = 1 ]; then skip=0; continue; fi
    if [ "\$a" = -x264-params ]; then skip=1; continue; fi
    kept+=("\$a")
  done
  args=("\${kept[@]}")
fi
case " \${args[*]} " in *" libx264 "*) printf '%s\\0' "\${args[@]}" >"$out/commands/\${KADREL_BENCH_SETTING}-\$(date +%s%N)-\$\$" ;; esac
exec "$(command -v ffmpeg)" "\${args[@]}"
WRAPPER
  chmod +x "$out/tools/ffmpeg"
  KADREL_BENCH_SETTING=built run built "$new_schedule" --tools "$out/tools"
  KADREL_BENCH_SETTING=threaded KADREL_BENCH_THREADED_LOOKAHEAD=1 run threaded "$new_schedule" --tools "$out/tools"

  # encode COPY ARGS...: one copy of a shot command into $out/repeat-*/COPY.mp4 and .pcm;
  # a copy that does not finish (a signal from outside the bench) is run again, noted in
  # $out/rerun.
  encode() {
    local copy=$1 tries
    shift
    for tries in 1 2 3; do
      "$(command -v ffmpeg)" "$@" >"$copy.pcm" 2>"$copy.err" && return 0
      echo "$copy: $(tail -c 200 "$copy.err")" >>"$out/rerun"
      rm -f "$copy.mp4"
    done
    return 1
  }
  # repeat SETTING: runs each distinct shot command of that setting $repeats times at
  # once and prints how many gave the same shot file and PCM every time.
  repeat() {
    local total=0 same=0 file i k out_at distinct
    local -A seen=()
    : >"$out/rerun"
    mkdir "$out/repeat-$1"
    for file in $(ls "$out/commands" | grep "^$1-" | sort); do
      mapfile -d '' args <"$out/commands/$file"
      out_at=-1
      for i in "${!args[@]}"; do case "${args[$i]}" in */shot-*.mp4) out_at=$i ;; esac; done
      [ $out_at -ge 0 ] || continue
      # The same command for another platform's shot is the same shot.
      local signature
      signature=$(printf '%s\n' "${args[@]:0:$out_at}" "${args[@]:$((out_at + 1))}" | md5sum)
      [ -z "${seen[$signature]:-}" ] || continue
      seen[$signature]=1
      total=$((total + 1))
      for k in $(seq "$repeats"); do
        local copy=("${args[@]}")
        copy[$out_at]="$out/repeat-$1/$k.mp4"
        encode "$out/repeat-$1/$k" "${copy[@]}" &
      done
      wait
      rm -f "$out/repeat-$1"/*.err
      distinct=$(cat <(md5sum "$out/repeat-$1"/*.mp4 | cut -d' ' -f1 | sort -u) \
                     <(md5sum "$out/repeat-$1"/*.pcm | cut -d' ' -f1 | sort -u | sed 's/^/pcm /') | wc -l)
      if [ "$distinct" -eq 2 ]; then
        same=$((same + 1))
      else
        local name=${args[$out_at]}
        echo "  ${name#"$out"/*/*/}: $(md5sum "$out/repeat-$1"/*.mp4 | cut -d' ' -f1 | sort | uniq -c | sort -rn | awk '{printf "%s%d", (NR > 1 ? " + " : ""), $1}') of $repeats alike"
      fi
      rm -f "$out/repeat-$1"/*
    done
    printf "%-26s %d of %d shots gave the same bytes in all %d runs at once\n" "  $2" "$same" "$total" "$repeats"
    [ ! -s "$out/rerun" ] || echo "  ($(wc -l <"$out/rerun") copies ended early and were run again: $(head -1 "$out/rerun"))"
  }
  awk -v built="$(field built wall_ms)" -v threaded="$(field threaded wall_ms)" -v processors="$(nproc)" 'BEGIN {
    printf "processors usable          %d\n", processors
    printf "one run as built           %.2f s\n", built / 1000
    printf "with threaded lookahead    %.2f s (%.3f x as built)\n", threaded / 1000, threaded / built
  }'
  echo "shot reproducibility (each distinct shot command $repeats times at once)"
  repeat built "as built"
  repeat threaded "threaded lookahead"
  exit 0
fi

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
run today by-platform
run new "$new_schedule"
# The cache of finished work: into an empty one, then with another brief.
run cache-first "$new_schedule" --cache "$out/cache"
run cache-second "$new_schedule" --cache "$out/cache" --brief "Second bench brief: warm colours, a quick hook, no captions"
# The cache's cost to a first run is a few per cent at most, less than this machine's
# speed moves between two runs minutes apart: the run without the cache and the one
# into an empty cache once more, in turn, and the best of each pair compared.
run new-again "$new_schedule"
run cache-first-again "$new_schedule" --cache "$out/cache-again"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
cache_bytes=$(find "$out/cache/entries" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
cache_entries=$(find "$out/cache/entries" -type f | wc -l)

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

# With the cache, the same files again: every one from the first run, all but the
# brief's texts (Draft.txt) from the second.
cache_compared=0; cache_differing=()
for run_name in cache-first cache-second; do
  cached_run=$(field "$run_name" run_folder)
  for p in Instagram TikTok Facebook YouTube X; do
    for f in "$new_run/$p"/*; do
      [ "$run_name" = cache-second ] && [ "${f##*/}" = Draft.txt ] && continue
      cache_compared=$((cache_compared + 1))
      cmp -s "$f" "$cached_run/$p/${f##*/}" || cache_differing+=("$run_name:$p/${f##*/}")
    done
    [ "$(ls "$new_run/$p")" = "$(ls "$cached_run/$p")" ] || cache_differing+=("$run_name:$p (file names)")
  done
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
# Levelling the sound: the scans' loudness meter and the joins' measures and limiter, against the new run.
mkdir "$out/sound-bench"
"$sound_bench" "$(field new wall_ms)" "$new_run" "$out/sound-bench" "${clips[@]}"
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
awk -v off="$(field new wall_ms)" -v first="$(field cache-first wall_ms)" -v second="$(field cache-second wall_ms)" \
    -v off_again="$(field new-again wall_ms)" -v first_again="$(field cache-first-again wall_ms)" \
    -v first_scan="$(timing cache-first scan_ms)" -v first_render="$(timing cache-first render_ms)" \
    -v second_scan="$(timing cache-second scan_ms)" -v second_render="$(timing cache-second render_ms)" \
    -v bytes="$cache_bytes" -v entries="$cache_entries" 'BEGIN {
  printf "cache of finished work, on the new schedule\n"
  best_off = off < off_again ? off : off_again
  best_first = first < first_again ? first : first_again
  printf "  first run, empty cache   %.2f s (scan %d ms, render %d ms), %.3f x the run without the cache\n", first / 1000, first_scan, first_render, first / off
  printf "  both once more, in turn  %.2f s without the cache, %.2f s into an empty one\n", off_again / 1000, first_again / 1000
  printf "  best of each pair        %.3f x the run without the cache (target at most 1.02)\n", best_first / best_off
  printf "  second run, other brief  %.2f s (scan %d ms, render %d ms), %.3f x the first run (target at most 0.1)\n", second / 1000, second_scan, second_render, second / first
  printf "  cache after both         %.1f MB in %d entries (bound 2048 MB)\n", bytes / 1048576, entries
}'
if [ ${#cache_differing[@]} -eq 0 ]; then
  echo "  same files as without    yes, all $cache_compared files of the platform folders"
else
  echo "  same files as without    NO: ${cache_differing[*]}"
  exit 1
fi
