#!/usr/bin/env bash
# Rebuilds the fifteen CapCut lesson slides and clips in assets/guide from
# scratch, using only FFmpeg's drawing filters and the DejaVu fonts.
#   Pictures: baseline JPEG, 960x540, one caption line in the bottom bar.
#   Clips:    H.264 MP4 (yuv420p, faststart, no audio), 960x540, 4.5 s; the
#             three caption lines take 1.5 s each with a "n / 3" counter.
# Each file is tuned to land between 44 and 108 kB (the program embeds all 15).
# Usage: scripts/make_lessons.sh [step-id ...]   (no arguments: all fifteen)
set -euo pipefail
cd "$(dirname "$0")/.."

OUT=assets/guide
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
MONO=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

MIN_BYTES=46000   # a little inside the 44-108 kB window
MAX_BYTES=100000

# Palette: one indigo brand colour with its tints, on cool neutrals.
BG=0xF3F4F6      # page
CARD=0xFFFFFF    # panels
SOFT=0xF9FAFB    # panel headers
LINE=0xE5E7EB    # hairlines
LINE2=0xD1D5DB   # outlines
INK=0x111827     # text, playhead, bottom bar
INK2=0x374151
MUTED=0x6B7280   # secondary text
FAINT=0x9CA3AF
BRAND=0x4F46E5   # indigo
BRAND_D=0x3730A3
BRAND_2=0x6366F1
BRAND_3=0x818CF8
BRAND_4=0xA5B4FC
BRAND_5=0xC7D2FE
BRAND_6=0xE0E7FF
BRAND_7=0xEEF2FF
TRACK=0xF1F3F7
WHITE=0xFFFFFF

# ---------------------------------------------------------------- graph helpers
# A slide is one filter graph: a chain of drawbox/drawtext steps on a coloured
# canvas, plus overlays of solid blocks wherever something moves with time t.

begin() { # duration
  DUR=$1; N=0; T=0; cur=v0
  G="color=c=$BG:s=960x540:r=30:d=$DUR,format=yuv420p[v0];"
}
op() {
  local nxt=v$((++N))
  G+="[$cur]$1[$nxt];"; cur=$nxt
}
en() { if [ -n "${1:-}" ]; then printf ":enable='%s'" "$1"; fi; }
# box x y w h colour [enable]
box() { op "drawbox=x=$1:y=$2:w=$3:h=$4:color=$5:t=fill$(en "${6:-}")"; }
# outline x y w h colour thickness [enable]
outline() { op "drawbox=x=$1:y=$2:w=$3:h=$4:color=$5:t=$6$(en "${7:-}")"; }
# card x y w h : white panel with a hairline border
card() { box "$1" "$2" "$3" "$4" $LINE2; box $(($1 + 1)) $(($2 + 1)) $(($3 - 2)) $(($4 - 2)) $CARD; }
# text x y size colour font text [enable]   (x and y may be expressions of t)
text() {
  local f=$WORK/t$((++T)).txt
  printf '%s' "$6" >"$f"
  op "drawtext=fontfile=$5:textfile=$f:expansion=none:x='$1':y='$2':fontsize=$3:fontcolor=$4$(en "${7:-}")"
}
# ctext cx y size colour font text [enable] : centred on cx
ctext() { text "($1-text_w/2)" "$2" "$3" "$4" "$5" "$6" "${7:-}"; }
# mtext xexpr y size colour font text [enable] : text that moves with t
mtext() { text "$@"; }
# rtext rx y size colour font text [enable] : right-aligned at rx
rtext() { text "($1-text_w)" "$2" "$3" "$4" "$5" "$6" "${7:-}"; }
# mover w h colour xexpr yexpr [enable] : solid block positioned by time t
mover() {
  local m=m$((++N)) nxt=v$((++N))
  G+="color=c=$3:s=$1x$2:r=30:d=$DUR[$m];[$cur][$m]overlay=x='$4':y='$5'$(en "${6:-}")[$nxt];"
  cur=$nxt
}
# sprite_begin w h colour : start drawing on a separate canvas (its own 0,0)
sprite_begin() {
  SPRITE_MAIN=$cur
  local s=s$((++N))
  G+="color=c=$3:s=$1x$2:r=30:d=$DUR,format=yuv420p[$s];"
  cur=$s
}
# sprite_end xexpr yexpr [enable] : place that canvas on the slide, moving with t
sprite_end() {
  local nxt=v$((++N))
  G+="[$SPRITE_MAIN][$cur]overlay=x='$1':y='$2'$(en "${3:-}")[$nxt];"
  cur=$nxt
}
# ease a b : smooth progress 0..1 between times a and b
ease() { printf '(0.5-0.5*cos(PI*clip((t-%s)/(%s-%s),0,1)))' "$1" "$2" "$1"; }
# between a b : enable expression for a <= t < b
between() { printf 'gte(t,%s)*lt(t,%s)' "$1" "$2"; }

# ------------------------------------------------------------------ chrome
# chrome number title : header with the product line, step counter and title
chrome() {
  box 0 0 960 58 $CARD
  box 0 58 960 1 $LINE
  box 32 17 24 24 $BRAND
  ctext 44 19 17 $WHITE "$BOLD" "K"
  text 68 21 15 $INK "$BOLD" "KADREL · EDITING GUIDE"
  rtext 928 22 13 $MUTED "$FONT" "CAPCUT  ·  STEP $1 OF 15"
  text 40 76 32 $INK "$BOLD" "$2"
  box 40 121 44 4 $BRAND
}
# bar_still "line" : dark bottom bar with one caption line
bar_still() {
  box 0 472 960 68 $INK
  box 0 472 6 68 $BRAND
  text 40 494 22 $WHITE "$FONT" "$1"
}
# bar_clip "l1" "l2" "l3" : the three caption lines, 1.5 s each, with counter
bar_clip() {
  box 0 472 960 68 $INK
  box 0 472 6 68 $BRAND
  local i a b
  for i in 1 2 3; do
    a=$(awk "BEGIN{print ($i-1)*1.5}"); b=$(awk "BEGIN{print $i*1.5}")
    text 40 494 22 $WHITE "$FONT" "${!i}" "$(between "$a" "$b")"
    rtext 928 496 18 $BRAND_4 "$BOLD" "$i / 3" "$(between "$a" "$b")"
  done
  # progress rail: the current third in indigo
  box 0 470 960 2 $INK2
  mover 320 2 $BRAND "320*floor(t/1.5)" 470
}

render_jpg() { # name : best quality that fits the size window
  printf '%s' "${G%;}" >"$WORK/graph.txt"
  ffmpeg -v error -y -filter_complex_script "$WORK/graph.txt" -map "[$cur]" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 "$WORK/frame.rgb"
  local q size
  for q in 1 2 3 4 5 6 7 8 10 12; do
    ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s 960x540 -i "$WORK/frame.rgb" \
      -frames:v 1 -c:v mjpeg -pix_fmt yuvj444p -qmin 1 -q:v $q "$OUT/$1.jpg"
    size=$(stat -c %s "$OUT/$1.jpg")
    [ "$size" -le $MAX_BYTES ] && break
  done
  check_size "$1.jpg" "$size" "q=$q"
}
render_mp4() { # name : best quality that fits the size window
  printf '%s' "${G%;}" >"$WORK/graph.txt"
  ffmpeg -v error -y -filter_complex_script "$WORK/graph.txt" -map "[$cur]" \
    -t 4.5 -r 30 -c:v rawvideo -pix_fmt yuv420p -f nut "$WORK/clip.nut"
  local crf size
  for crf in 8 10 12 14 16 18 20 22 24 26 28 30; do
    ffmpeg -v error -y -i "$WORK/clip.nut" -t 4.5 -c:v libx264 -preset slow -crf $crf \
      -pix_fmt yuv420p -profile:v high -x264-params keyint=45:min-keyint=15 \
      -an -movflags +faststart "$OUT/$1.mp4"
    size=$(stat -c %s "$OUT/$1.mp4")
    [ "$size" -le $MAX_BYTES ] && break
  done
  check_size "$1.mp4" "$size" "crf=$crf"
}
check_size() {
  printf '%-16s %7d bytes  (%s)\n' "$1" "$2" "$3"
  if [ "$2" -lt $MIN_BYTES ] || [ "$2" -gt $MAX_BYTES ]; then
    echo "make_lessons: $1 is outside the size window" >&2
    exit 1
  fi
}

# ------------------------------------------------------------------ widgets
# timeline x y w h : panel with a time ruler (40 px per second)
timeline() {
  card "$1" "$2" "$3" "$4"
  box $(($1 + 1)) $(($2 + 1)) $(($3 - 2)) 26 $SOFT
  box $(($1 + 1)) $(($2 + 27)) $(($3 - 2)) 1 $LINE
  local x s=0
  for ((x = $1 + 40; x < $1 + $3 - 40; x += 80)); do
    box $x $(($2 + 17)) 1 10 $FAINT
    box $((x + 40)) $(($2 + 22)) 1 5 $LINE2
    text $((x + 4)) $(($2 + 6)) 10 $MUTED "$MONO" "$(printf '00:%02d' $s)"
    s=$((s + 2))
  done
}
# track x y w h : the lane a row of clips sits in
track() { box "$1" "$2" "$3" "$4" $TRACK; }
# clipb x y w h colour label [duration] : a timeline clip
clipb() {
  box "$1" "$2" "$3" "$4" "$5"
  box "$1" "$2" 2 "$4" $WHITE@0.55
  text $(($1 + 9)) $(($2 + 8)) 12 $WHITE "$BOLD" "$6"
  if [ -n "${7:-}" ]; then text $(($1 + 9)) $(($2 + $4 - 18)) 11 $WHITE@0.8 "$MONO" "$7"; fi
}
# filmstrip x y w h colour : thumbnail frames drawn inside a clip's lower half
filmstrip() {
  local x
  for ((x = $1 + 6; x + 34 <= $1 + $3 - 4; x += 40)); do
    box $x "$2" 34 "$4" $WHITE@0.22
    box $x $(($2 + $4 * 2 / 3)) 34 $(($4 / 3)) "$5"@0.5
  done
}
# selected x y w h : CapCut-style selection frame with two edge handles
selected() {
  outline "$1" "$2" "$3" "$4" $WHITE 2
  box "$1" "$2" 8 "$4" $WHITE
  box $(($1 + $3 - 8)) "$2" 8 "$4" $WHITE
  box $(($1 + 3)) $(($2 + $4 / 2 - 8)) 2 16 $INK2
  box $(($1 + $3 - 5)) $(($2 + $4 / 2 - 8)) 2 16 $INK2
}
# playhead x top bottom
playhead() {
  box $(($1 - 6)) "$2" 14 10 $INK
  box "$1" "$2" 2 $(($3 - $2)) $INK
}
# mplayhead xexpr top bottom [enable] : a playhead that moves
mplayhead() {
  mover 14 10 $INK "($1)-6" "$2" "${4:-}"
  mover 2 $(($3 - $2)) $INK "$1" "$2" "${4:-}"
}
# button x y w h label [filled] [enable]
button() {
  if [ "${6:-}" = filled ]; then
    box "$1" "$2" "$3" "$4" $BRAND "${7:-}"
    ctext $(($1 + $3 / 2)) $(($2 + ($4 - 14) / 2)) 14 $WHITE "$BOLD" "$5" "${7:-}"
  else
    box "$1" "$2" "$3" "$4" $LINE2 "${7:-}"
    box $(($1 + 1)) $(($2 + 1)) $(($3 - 2)) $(($4 - 2)) $CARD "${7:-}"
    ctext $(($1 + $3 / 2)) $(($2 + ($4 - 14) / 2)) 14 $INK "$FONT" "$5" "${7:-}"
  fi
}
# field x y w h value : an input box
field() {
  box "$1" "$2" "$3" "$4" $LINE2
  box $(($1 + 1)) $(($2 + 1)) $(($3 - 2)) $(($4 - 2)) $SOFT
  text $(($1 + 10)) $(($2 + ($4 - 13) / 2)) 13 $INK "$FONT" "$5"
}
# tabs x y "active" "other" ... : a tab row, the first one active
tabs() {
  local x=$1 y=$2 first=1 t
  shift 2
  for t in "$@"; do
    if [ $first = 1 ]; then
      text $x $y 13 $BRAND "$BOLD" "$t"
      box $x $((y + 20)) $((${#t} * 9)) 3 $BRAND
      first=0
    else
      text $x $y 13 $MUTED "$FONT" "$t"
    fi
    x=$((x + ${#t} * 9 + 22))
  done
}
# scene x y w h : a flat landscape frame with a person in it (subject at sx)
scene() {
  local x=$1 y=$2 w=$3 h=$4 sx=${5:-$(($1 + $3 / 2))}
  box $x $y $w $h $BRAND_6
  box $((x + w / 8)) $((y + h / 6)) $((h / 7)) $((h / 7)) $WHITE
  box $x $((y + h * 5 / 8)) $w $((h * 3 / 8)) $BRAND_4
  box $((x + w / 3)) $((y + h * 2 / 5)) $((w / 5)) $((h * 9 / 40)) $BRAND_5
  person $sx $((y + h * 5 / 8 + h / 16)) $((h / 9)) $BRAND_D
}
# person cx bottom unit colour : head and shoulders made of blocks
person() {
  local u=$3
  box $(($1 - u / 2)) $(($2 - u * 3)) $u $u "$4"
  box $(($1 - u)) $(($2 - u * 2 + u / 4)) $((u * 2)) $((u * 2 - u / 4)) "$4"
}
# wave x y w h seed amplitude colour : an audio waveform of thin bars (centre line y)
wave() {
  local bars
  bars=$(awk -v x0="$1" -v w="$3" -v h="$4" -v s="$5" -v a="$6" 'BEGIN{
    for (x = x0; x < x0 + w; x += 4) {
      i = (x - x0) / 4
      v = a * (0.25 + 0.75 * (0.5 + 0.5 * sin(i * 0.61 + s)) * (0.55 + 0.45 * sin(i * 0.17 + s * 2)))
      hh = int(h * v); if (hh < 2) hh = 2
      printf "%d %d\n", x, hh
    }}')
  local bx bh
  while read -r bx bh; do box "$bx" $(($2 - bh / 2)) 2 "$bh" "$7"; done <<<"$bars"
}
# arrow_r x y len colour : a right-pointing arrow
arrow_r() {
  box "$1" $(($2 - 2)) "$3" 5 "$4"
  text $(($1 + $3 - 6)) $(($2 - 13)) 24 "$4" "$FONT" "▶"
}
# dashes_v x y1 y2 colour : a dashed vertical guide
dashes_v() { local y; for ((y = $2; y < $3; y += 10)); do box "$1" $y 2 6 "$4"; done; }
# dashes_h x1 x2 y colour
dashes_h() { local x; for ((x = $1; x < $2; x += 10)); do box $x "$3" 6 2 "$4"; done; }
# check x y : a filled indigo check box
check() { box "$1" "$2" 18 18 $BRAND; ctext $(($1 + 9)) $(($2 + 3)) 13 $WHITE "$BOLD" "✓"; }
# uncheck x y
uncheck() { outline "$1" "$2" 18 18 $LINE2 2; }

# ------------------------------------------------------------------ lessons

d_import() {
  # the platform folder, shots ticked and the combined draft left out
  card 40 150 420 300
  box 41 151 418 30 $SOFT
  box 41 181 418 1 $LINE
  box 54 161 10 10 $LINE2; box 70 161 10 10 $LINE2; box 86 161 10 10 $LINE2
  ctext 250 158 13 $INK2 "$BOLD" "Drafts / one platform folder"
  local i y
  for i in 0 1 2 3 4; do
    y=$((190 + i * 40))
    [ $i -gt 0 ] && box 56 $((y - 1)) 388 1 $LINE
    check 60 $((y + 11))
    box 92 $((y + 8)) 18 24 $BRAND_5; box 104 $((y + 8)) 6 6 $BRAND_3
    text 120 $((y + 12)) 15 $INK "$FONT" "shot-0$i.mp4"
    rtext 440 $((y + 13)) 12 $MUTED "$MONO" "$(printf '00:0%d' $((3 + i % 3)))"
  done
  y=390
  box 56 $((y - 1)) 388 1 $LINE
  box 41 $y 418 59 $SOFT
  uncheck 60 $((y + 13))
  box 92 $((y + 10)) 18 24 $LINE2
  text 120 $((y + 14)) 15 $FAINT "$FONT" "combined draft (MP4)"
  box 354 $((y + 11)) 86 22 $LINE
  ctext 397 $((y + 15)) 12 $MUTED "$BOLD" "SKIP"

  arrow_r 472 300 54 $BRAND

  # CapCut media panel with the Import button and the imported shots
  card 540 150 380 300
  tabs 560 162 "Media" "Audio" "Text" "Captions"
  box 541 187 378 1 $LINE
  button 560 202 150 38 "+  Import" filled
  text 724 214 13 $MUTED "$FONT" "Local  ·  5 items"
  local col row x
  for i in 0 1 2 3 4; do
    col=$((i % 3)); row=$((i / 3))
    x=$((560 + col * 118)); y=$((258 + row * 94))
    scene $x $y 104 60 $((x + 30 + i * 10))
    text $x $((y + 66)) 11 $INK2 "$FONT" "shot-0$i.mp4"
  done
  outline 560 258 104 60 $BRAND 3
}

d_sequence() {
  # media bin
  card 40 150 560 108
  text 56 160 13 $INK "$BOLD" "Media"
  local i x
  for i in 0 1 2 3 4; do
    x=$((56 + i * 106))
    scene $x 180 96 54 $((x + 24 + i * 12))
    text $x 239 11 $INK2 "$FONT" "shot-0$i.mp4"
  done
  outline 56 180 96 54 $BRAND 3
  # cuts.tsv excerpt
  card 616 150 304 108
  text 632 160 13 $INK "$BOLD" "cuts.tsv"
  box 632 181 272 1 $LINE
  text 632 187 12 $MUTED "$MONO" "shot      timeline_s"
  text 632 205 12 $INK "$MONO" "00        0.00"
  text 632 221 12 $INK "$MONO" "01        3.75"
  text 632 237 12 $INK "$MONO" "02        7.00"
  box 714 202 70 16 $BRAND@0.12
  # timeline with the shots end to end
  timeline 40 274 880 176
  track 41 322 878 78
  local widths=(150 130 170 120 160) cols=($BRAND $BRAND_2 $BRAND_D $BRAND_3 $BRAND_2)
  x=80
  for i in 0 1 2 3 4; do
    clipb $x 328 $((widths[i] - 2)) 66 "${cols[i]}" "shot-0$i"
    filmstrip $x 350 $((widths[i] - 2)) 22 "${cols[i]}"
    box $x 402 1 10 $INK2
    text $((x + 4)) 404 11 $INK2 "$MONO" "$(awk "BEGIN{printf \"%.2f\", ($x-80)/40}")"
    x=$((x + widths[i]))
  done
  text 48 404 11 $MUTED "$FONT" "start"
  # drag from the bin to the start of the main track
  dashes_v 103 262 312 $BRAND
  ctext 104 306 16 $BRAND "$FONT" "▼"
  text 118 288 12 $BRAND "$BOLD" "drag to 00:00"
}

d_trim() {
  local p a_end=460 d=110
  p=$(ease 1.6 2.8)
  timeline 40 150 880 300
  track 41 236 878 100
  track 41 344 878 50
  # clip A is selected; its right edge is dragged left and the rest follows
  clipb 80 244 380 84 $BRAND "shot-01"
  filmstrip 80 270 380 30 $BRAND
  text 89 308 11 $WHITE@0.85 "$MONO" "9.5s" "lt(t,2.8)"
  text 89 308 11 $WHITE@0.85 "$MONO" "6.8s" "gte(t,2.8)"
  outline 80 244 380 84 $WHITE 2
  box 80 244 8 84 $WHITE
  box 83 278 2 16 $INK2
  wave 88 369 368 40 1 1 $BRAND_3
  # everything right of the new edge: the following clips, sliding left
  sprite_begin 459 158 $TRACK
  box 0 100 459 8 $CARD
  clipb 2 8 258 84 $BRAND_2 "shot-02" "6.5s"
  filmstrip 2 34 258 30 $BRAND_2
  clipb 262 8 170 84 $BRAND_3 "shot-03" "4.3s"
  filmstrip 262 34 170 30 $BRAND_3
  wave 6 133 250 40 4 0.9 $BRAND_4
  wave 266 133 162 40 7 0.8 $BRAND_4
  sprite_end "$a_end-$d*$p" 236
  # the right handle of clip A
  mover 8 84 $WHITE "$a_end-8-$d*$p" 244
  mover 2 16 $INK2 "$a_end-5-$d*$p" 278
  mtext "$a_end-16-$d*$p" 204 22 $INK "$BOLD" "↔" "lt(t,3)"
  mtext "$a_end-112-$d*$p" 209 13 $BRAND "$BOLD" "right edge" "lt(t,1.6)"
  mtext "$a_end-74-$d*$p" 209 13 $BRAND "$BOLD" "−2.7s" "gte(t,2.7)*lt(t,3)"
  # playhead: parked, then played across the join
  mplayhead "200+330*$(ease 3.05 4.4)" 180 440
  text 600 410 13 $BRAND "$BOLD" "▶  listening across the cut" "gte(t,3)"
}

d_split() {
  local p
  p=$(ease 0.15 1.1)
  # toolbar above the timeline
  card 40 150 880 46
  button 56 158 36 30 "↶"; button 98 158 36 30 "↷"
  box 146 162 1 22 $LINE
  button 158 158 96 30 "Split"
  button 158 158 96 30 "Split" filled "$(between 1.5 3)"
  button 262 158 86 30 "Delete"; button 356 158 86 30 "Freeze"; button 450 158 76 30 "Crop"
  box 264 196 80 24 $INK "$(between 1.5 3)"
  ctext 304 199 14 $WHITE "$FONT" "⌘B" "$(between 1.5 3)"
  ctext 206 196 14 $INK "$BOLD" "▲" "$(between 1.5 3)"
  rtext 904 167 13 $MUTED "$MONO" "00:06:15"
  timeline 40 226 880 224
  track 41 288 878 96
  # one clip, parked playhead, then two pieces
  clipb 100 294 720 84 $BRAND "shot-02"
  filmstrip 100 320 720 32 $BRAND
  outline 100 294 720 84 $WHITE 2 "lt(t,3)"
  box 100 294 8 84 $WHITE "lt(t,3)"
  box 812 294 8 84 $WHITE "lt(t,3)"
  box 429 294 3 84 $WHITE "gte(t,3)"
  text 441 302 12 $WHITE "$BOLD" "shot-02" "gte(t,3)"
  outline 432 294 388 84 $WHITE 2 "gte(t,3)"
  box 812 294 8 84 $WHITE "gte(t,3)"
  box 432 294 8 84 $WHITE "gte(t,3)"
  box 452 394 2 12 $BRAND "gte(t,3)"
  text 462 394 12 $BRAND "$BOLD" "both pieces in place — no gap" "gte(t,3)"
  mplayhead "150+280*$p" 256 430
}

d_cut() {
  timeline 40 150 880 300
  text 56 190 12 $MUTED "$BOLD" "BEFORE"
  track 41 208 878 80
  clipb 100 214 220 68 $BRAND "shot-03"
  box 320 214 200 68 $BRAND_5
  local x
  for ((x = 326; x < 516; x += 12)); do box $x 214 5 68 $BRAND_6; done
  outline 320 214 200 68 $INK 2
  ctext 420 238 13 $BRAND_D "$BOLD" "unwanted"
  clipb 520 214 300 68 $BRAND "shot-03"
  dashes_v 319 196 300 $INK
  dashes_v 519 196 300 $INK
  ctext 320 180 14 $INK "$FONT" "✂"
  ctext 520 180 14 $INK "$FONT" "✂"
  box 380 296 80 26 $INK
  ctext 420 301 13 $WHITE "$BOLD" "Delete"
  text 56 334 12 $MUTED "$BOLD" "AFTER"
  track 41 352 878 80
  clipb 100 358 220 68 $BRAND "shot-03"
  clipb 322 358 300 68 $BRAND "shot-03"
  box 320 352 2 80 $INK
  box 318 346 6 6 $INK
  text 640 382 13 $BRAND "$BOLD" "gap closed — play across the join"
}

d_transition() {
  local p q k
  p=$(ease 0.15 1.1); q=$(ease 1.6 2.6); k=$(ease 3.1 4.0)
  # transition settings with the Duration slider
  card 40 150 500 120
  text 56 162 14 $INK "$BOLD" "Transition"
  text 56 192 13 $MUTED "$FONT" "Duration"
  box 60 224 400 4 $LINE2
  mover 400 4 $BRAND "-340+140*$k" 224
  box 41 220 19 12 $CARD; box 40 220 1 12 $LINE2; box 0 220 40 12 $BG
  mover 16 16 $INK "52+140*$k" 218
  box 476 212 48 26 $LINE
  ctext 500 217 13 $INK "$MONO" "0.5s" "lt(t,3.5)"
  ctext 500 217 13 $INK "$MONO" "0.8s" "gte(t,3.5)*lt(t,3.9)"
  ctext 500 217 13 $INK "$MONO" "1.0s" "gte(t,3.9)"
  text 56 244 11 $FAINT "$FONT" "Apply to all"
  # the effects panel
  card 556 150 364 120
  tabs 572 160 "Transitions" "Effects" "Filters"
  local i x names=("Dissolve" "Blur" "Slide")
  for i in 0 1 2; do
    x=$((572 + i * 114))
    box $x 192 100 50 $BRAND_5
    box $((x + 50)) 192 50 50 $BRAND_3
    box $((x + 44)) 192 12 50 $BRAND_4
    text $x 248 11 $INK2 "$FONT" "${names[i]}"
  done
  outline 572 192 100 50 $BRAND 3
  # the timeline: the second clip slides up to the first
  timeline 40 286 880 164
  track 41 326 878 92
  clipb 100 334 360 76 $BRAND "shot-03"
  filmstrip 100 358 360 28 $BRAND
  sprite_begin 300 76 $BRAND_2
  box 0 0 2 76 $WHITE@0.55
  text 46 8 12 $WHITE "$BOLD" "shot-04"
  filmstrip 0 24 300 28 $BRAND_2
  sprite_end "560-100*$p" 334
  # the effect dragged from the panel onto the join
  mover 100 50 $BRAND_4 "572+(410-572)*$q" "192+(347-192)*$q" "$(between 1.5 2.7)"
  mover 100 4 $BRAND "572+(410-572)*$q" "192+(347-192)*$q" "$(between 1.5 2.7)"
  # the transition marker on the join, growing with Duration
  box 440 346 40 52 $WHITE "$(between 2.6 3.5)"
  box 434 346 52 52 $WHITE "$(between 3.5 3.9)"
  box 428 346 64 52 $WHITE "gte(t,3.9)"
  ctext 460 360 20 $BRAND "$BOLD" "⋈" "gte(t,2.6)"
  mplayhead "330+260*$(ease 3.0 4.45)" 312 440 "gte(t,3)"
}

d_frame() {
  # the Ratio menu
  card 40 150 230 300
  text 56 162 14 $INK "$BOLD" "Ratio"
  box 41 188 228 1 $LINE
  local r=("Original" "16:9" "9:16" "4:5" "1:1" "4:3") i y
  for i in 0 1 2 3 4 5; do
    y=$((198 + i * 40))
    if [ $i = 2 ]; then
      box 49 $y 212 34 $BRAND_7
      box 49 $y 3 34 $BRAND
      text 64 $((y + 9)) 14 $BRAND "$BOLD" "${r[i]}"
      rtext 248 $((y + 8)) 15 $BRAND "$BOLD" "✓"
    else
      text 64 $((y + 9)) 14 $INK2 "$FONT" "${r[i]}"
    fi
  done
  # the three draft canvases, to scale
  text 300 156 13 $MUTED "$FONT" "Match the platform draft:"
  card 296 182 624 268
  outline 316 214 101 180 $BRAND 3
  scene 319 217 95 174 368
  text 316 404 15 $BRAND "$BOLD" "9:16"
  text 316 424 12 $MUTED "$FONT" "vertical"
  outline 441 214 144 180 $LINE2 2
  scene 443 216 140 176 513
  text 441 404 15 $INK "$BOLD" "4:5"
  text 441 424 12 $MUTED "$FONT" "portrait"
  outline 609 214 296 167 $LINE2 2
  scene 611 216 292 163 757
  text 609 404 15 $INK "$BOLD" "16:9"
  text 609 424 12 $MUTED "$FONT" "horizontal"
  box 356 190 58 20 $BRAND
  ctext 385 194 11 $WHITE "$BOLD" "DRAFT"
}

d_crop() {
  local p sx
  p=$(ease 1.65 2.8)
  # toolbar with Crop
  card 40 150 880 46
  button 56 158 86 30 "Split"; button 150 158 86 30 "Delete"
  button 244 158 86 30 "Crop"
  button 244 158 86 30 "Crop" filled "lt(t,1.5)"
  button 338 158 86 30 "Mirror"; button 432 158 86 30 "Rotate"
  ctext 287 196 14 $INK "$BOLD" "▲" "lt(t,1.5)"
  # crop view: the shot (with padding bands) and the crop box
  card 40 212 560 238
  box 41 213 558 236 $INK2
  local px=110 py=220 pw=420 ph=222 ih=170 bw=96 x0=60 x1=270 bx
  bx="$x0+($x1-$x0)*$p"
  # the shot, with black padding bands, is drawn on its own canvas; outside
  # the crop box it is dimmed by a sliding mask with a clear window
  sprite_begin $pw $ph $BRAND_6
  box 0 0 $pw 26 0x000000
  box 0 $((ph - 26)) $pw 26 0x000000
  scene 0 26 $pw $ih 318
  local shot=$cur c
  G+="color=c=black@0.55:s=$((pw * 3))x${ph}:r=30:d=$DUR,format=yuva420p,"
  G+="drawbox=x=$pw:y=26:w=$bw:h=$ih:color=black@0:t=fill:replace=1[mask];"
  c="color=$INK:t=fill:replace=1"
  G+="color=c=black@0:s=${bw}x${ih}:r=30:d=$DUR,format=yuva420p,"
  G+="drawbox=x=0:y=0:w=$bw:h=$ih:color=$BRAND:t=3:replace=1,"
  G+="drawbox=x=$((bw / 3)):y=0:w=1:h=$ih:color=white@0.6:t=fill:replace=1,"
  G+="drawbox=x=$((bw * 2 / 3)):y=0:w=1:h=$ih:color=white@0.6:t=fill:replace=1,"
  G+="drawbox=x=0:y=$((ih / 3)):w=$bw:h=1:color=white@0.6:t=fill:replace=1,"
  G+="drawbox=x=0:y=$((ih * 2 / 3)):w=$bw:h=1:color=white@0.6:t=fill:replace=1,"
  G+="drawbox=x=0:y=0:w=18:h=5:$c,drawbox=x=0:y=0:w=5:h=18:$c,"
  G+="drawbox=x=$((bw - 18)):y=0:w=18:h=5:$c,drawbox=x=$((bw - 5)):y=0:w=5:h=18:$c,"
  G+="drawbox=x=0:y=$((ih - 5)):w=18:h=5:$c,drawbox=x=0:y=$((ih - 18)):w=5:h=18:$c,"
  G+="drawbox=x=$((bw - 18)):y=$((ih - 5)):w=18:h=5:$c,drawbox=x=$((bw - 5)):y=$((ih - 18)):w=5:h=18:$c[cbox];"
  G+="[$shot][mask]overlay=x='-$pw+$bx':y=0[shot1];"
  G+="[shot1][cbox]overlay=x='$bx':y=26[shot2];"
  cur=shot2
  sprite_end $px $py
  text 124 226 11 $WHITE@0.8 "$BOLD" "PADDING" "lt(t,3)"
  # the crop panel
  card 616 212 304 238
  text 632 224 14 $INK "$BOLD" "Crop"
  local r=("Free" "9:16" "4:5" "16:9") i x
  for i in 0 1 2 3; do
    x=$((632 + i * 68))
    if [ $i = 1 ]; then box $x 252 60 28 $BRAND; ctext $((x + 30)) 258 13 $WHITE "$BOLD" "${r[i]}"
    else box $x 252 60 28 $LINE; ctext $((x + 30)) 258 13 $INK2 "$FONT" "${r[i]}"; fi
  done
  text 632 296 12 $MUTED "$FONT" "Check start · middle · end"
  for i in 0 1 2; do
    x=$((632 + i * 92))
    scene $x 316 84 48 $((x + 40))
    box $((x + 62)) 320 18 18 $BRAND "gte(t,3.$((1 + i * 3)))"
    ctext $((x + 71)) 323 13 $WHITE "$BOLD" "✓" "gte(t,3.$((1 + i * 3)))"
  done
  text 632 376 12 $INK2 "$FONT" "Keep padding"
  box 860 374 40 20 $LINE2 "lt(t,3.4)"
  box 862 376 16 16 $WHITE "lt(t,3.4)"
  box 860 374 40 20 $BRAND "gte(t,3.4)"
  box 882 376 16 16 $WHITE "gte(t,3.4)"
  button 632 404 130 34 "Reset"
  button 774 404 130 34 "Confirm" filled "gte(t,3)"
  button 774 404 130 34 "Confirm" "" "lt(t,3)"
}

d_audio() {
  timeline 40 150 560 300
  track 41 206 558 132
  clipb 70 214 250 116 $BRAND_3 "shot-04"
  box 70 262 250 68 $BRAND_2
  wave 76 296 240 28 2 0.7 $WHITE@0.9
  clipb 322 214 250 116 $BRAND "shot-05"
  box 322 262 250 68 $BRAND_D
  wave 328 296 240 62 5 1 $WHITE
  outline 322 214 250 116 $WHITE 2
  box 322 214 8 116 $WHITE; box 564 214 8 116 $WHITE
  playhead 448 184 440
  text 70 350 12 $MUTED "$FONT" "speech level"
  box 70 370 250 8 $LINE; box 70 370 150 8 $BRAND_4
  text 322 350 12 $BRAND "$BOLD" "louder speech"
  box 322 370 250 8 $LINE; box 322 370 232 8 $BRAND
  box 470 366 2 16 $INK
  text 70 394 11 $FAINT "$MONO" "−18 dB"
  text 322 394 11 $FAINT "$MONO" "−9 dB"
  # the Audio > Basic > Volume panel
  card 616 150 304 300
  tabs 632 162 "Audio" "Video" "Speed" "Animation"
  box 617 187 302 1 $LINE
  box 632 198 58 24 $BRAND_7
  ctext 661 202 13 $BRAND "$BOLD" "Basic"
  text 702 202 13 $MUTED "$FONT" "Voice changer"
  text 632 244 14 $INK "$BOLD" "Volume"
  box 846 238 58 26 $LINE
  ctext 875 243 13 $INK "$MONO" "−6.0dB"
  box 636 284 264 4 $LINE2
  box 636 284 150 4 $BRAND
  box 778 278 16 16 $INK
  ctext 786 300 12 $BRAND "$BOLD" "▲"
  text 632 328 14 $INK2 "$FONT" "Fade in"
  box 636 356 264 4 $LINE2
  box 634 350 16 16 $LINE2
  text 632 380 14 $INK2 "$FONT" "Fade out"
  box 636 408 264 4 $LINE2
  box 634 402 16 16 $LINE2
  rtext 904 328 12 $MUTED "$MONO" "0.0s"
  rtext 904 380 12 $MUTED "$MONO" "0.0s"
}

d_text() {
  # preview with the title on screen
  card 40 150 330 300
  text 56 162 13 $INK "$BOLD" "Player"
  scene 56 190 298 168 260
  box 96 222 218 40 0x000000@0.35
  ctext 205 230 20 $WHITE "$BOLD" "Opening title"
  outline 92 218 226 48 $WHITE 2
  box 88 214 8 8 $WHITE; box 314 214 8 8 $WHITE; box 88 262 8 8 $WHITE; box 314 262 8 8 $WHITE
  box 56 372 298 4 $LINE; box 56 372 120 4 $BRAND
  text 56 390 12 $MUTED "$MONO" "00:05:12 / 00:14:00"
  ctext 205 418 13 $MUTED "$FONT" "placeholder replaced"
  # Text > Add text
  card 386 150 534 56
  tabs 402 168 "Text" "Media" "Audio" "Stickers" "Effects"
  button 760 160 144 36 "+  Add text" filled
  # timeline: the text clip sits on the track above its shot
  timeline 386 220 534 230
  text 394 262 11 $MUTED "$FONT" "T"
  track 412 256 507 40
  box 552 260 164 32 $BRAND_6
  outline 552 260 164 32 $BRAND 2
  box 552 260 7 32 $BRAND; box 709 260 7 32 $BRAND
  text 566 268 13 $BRAND_D "$BOLD" "T  Opening title"
  track 412 304 507 80
  clipb 420 310 130 68 $BRAND_3 "shot-01"
  clipb 552 310 164 68 $BRAND "shot-02"
  filmstrip 552 336 164 26 $BRAND
  clipb 718 310 180 68 $BRAND_2 "shot-03"
  dashes_v 552 384 420 $BRAND
  dashes_v 714 384 420 $BRAND
  ctext 553 420 18 $INK "$BOLD" "↔"
  ctext 715 420 18 $INK "$BOLD" "↔"
  text 740 424 12 $MUTED "$FONT" "drag to set in / out"
}

d_srt() {
  # menu path
  box 40 150 98 30 $LINE; ctext 89 157 13 $INK2 "$BOLD" "Captions"
  text 146 156 14 $FAINT "$BOLD" "›"
  box 162 150 124 30 $LINE; ctext 224 157 13 $INK2 "$BOLD" "Add Captions"
  text 294 156 14 $FAINT "$BOLD" "›"
  box 310 150 110 30 $BRAND; ctext 365 157 13 $WHITE "$BOLD" "Import file"
  # the subtitle file
  card 40 196 330 254
  box 41 197 328 32 $SOFT
  box 41 229 328 1 $LINE
  text 56 206 13 $INK "$BOLD" "captions.srt"
  box 294 203 62 20 $BRAND_6; ctext 325 206 11 $BRAND "$BOLD" "UTF-8"
  local lines=("1" "00:00:00,400 --> 00:00:02,600" "The market opens at dawn." ""
    "2" "00:00:02,900 --> 00:00:05,100" "Stalls fill the street." ""
    "3" "00:00:05,600 --> 00:00:08,200" "Everyone has a favourite.")
  local i y=238
  for i in "${!lines[@]}"; do
    case $((i % 4)) in
      0) text 56 $y 12 $BRAND "$MONO" "${lines[i]}" ;;
      1) text 56 $y 12 $MUTED "$MONO" "${lines[i]}" ;;
      2) text 56 $y 12 $INK "$MONO" "${lines[i]}" ;;
    esac
    y=$((y + 18))
  done
  arrow_r 380 322 40 $BRAND
  # timeline with separate timed caption blocks
  timeline 430 196 490 254
  track 431 244 488 40
  local starts=(446 542 646 760) ends=(534 628 750 880) k
  for k in 0 1 2 3; do
    box ${starts[k]} 248 $((ends[k] - starts[k])) 32 $BRAND_5
    box ${starts[k]} 248 3 32 $BRAND
    text $((starts[k] + 9)) 257 11 $BRAND_D "$BOLD" "Caption $((k + 1))"
  done
  track 431 292 488 76
  clipb 446 298 220 64 $BRAND "shot-00"
  clipb 668 298 236 64 $BRAND_2 "shot-01"
  dashes_v 446 372 408 $INK2
  dashes_v 533 372 408 $INK2
  text 446 412 11 $INK2 "$MONO" "start"
  text 506 412 11 $INK2 "$MONO" "end"
  text 600 412 12 $MUTED "$FONT" "one block per subtitle"
}

d_caption() {
  card 40 150 380 300
  text 56 164 15 $INK "$BOLD" "Auto Captions"
  box 41 192 378 1 $LINE
  text 56 206 12 $MUTED "$FONT" "Audio source"
  field 56 224 348 34 "Main track · shot-02.mp4"
  rtext 392 232 14 $MUTED "$FONT" "▾"
  text 56 272 12 $MUTED "$FONT" "Spoken language"
  field 56 290 348 34 "English"
  rtext 392 298 14 $MUTED "$FONT" "▾"
  uncheck 56 342
  text 84 343 13 $INK2 "$FONT" "Clear current captions"
  button 56 386 348 44 "Generate" filled
  # timeline: speech in, caption blocks out
  timeline 436 150 484 300
  track 437 200 482 40
  local starts=(456 560 660 786) ends=(550 648 776 890) k
  for k in 0 1 2 3; do
    box ${starts[k]} 204 $((ends[k] - starts[k])) 32 $BRAND_5
    box ${starts[k]} 204 3 32 $BRAND
    text $((starts[k] + 9)) 213 11 $BRAND_D "$BOLD" "Auto $((k + 1))"
  done
  track 437 248 482 70
  clipb 452 254 452 58 $BRAND "shot-02"
  filmstrip 452 276 452 30 $BRAND
  track 437 326 482 60
  wave 456 356 96 44 1 1 $BRAND_3
  wave 560 356 88 44 3 0.9 $BRAND_3
  wave 660 356 116 44 5 1 $BRAND_3
  wave 786 356 104 44 7 0.8 $BRAND_3
  text 452 398 12 $MUTED "$FONT" "speech"
  box 452 420 110 22 $BRAND_7
  ctext 507 424 11 $BRAND "$BOLD" "GENERATED"
}

d_proofread() {
  # phone-shaped preview with the platform's own controls
  box 54 148 160 300 $INK
  scene 60 156 148 264 134
  local i
  for i in 0 1 2; do box 180 $((268 + i * 34)) 22 22 $WHITE@0.75; done
  box 66 378 96 6 $WHITE@0.7
  box 66 392 70 6 $WHITE@0.7
  outline 60 364 148 56 $WHITE@0.9 1
  box 72 318 100 26 0x000000@0.45
  ctext 122 324 12 $WHITE "$BOLD" "Hello, Nok!"
  outline 70 316 104 30 $BRAND 2
  box 84 432 100 4 $INK2
  # the edit panel
  card 232 150 320 300
  tabs 248 162 "Text" "Style" "Animation"
  box 233 187 318 1 $LINE
  field 248 202 288 38 "Hello, Nok!"
  box 352 210 2 22 $BRAND
  text 248 256 12 $MUTED "$FONT" "Size"
  box 300 262 200 4 $LINE2; box 300 262 92 4 $BRAND; box 386 256 16 16 $INK
  rtext 536 256 12 $INK "$MONO" "8"
  text 248 292 12 $MUTED "$FONT" "Position"
  field 316 284 98 30 "X  0"
  field 424 284 112 30 "Y  −420"
  text 248 334 12 $MUTED "$FONT" "Start"
  field 316 326 98 30 "00:03.20"
  text 424 334 12 $MUTED "$FONT" "End"
  field 456 326 80 30 "05.10"
  text 248 378 13 $BRAND "$BOLD" "✓  name checked"
  text 248 402 13 $BRAND "$BOLD" "✓  clear of platform controls"
  # timeline: the selected block
  timeline 568 150 352 300
  track 569 200 350 40
  box 586 204 90 32 $BRAND_5; box 586 204 3 32 $BRAND
  text 594 213 11 $BRAND_D "$BOLD" "Welcome"
  box 680 204 110 32 $BRAND
  outline 680 204 110 32 $WHITE 2
  box 680 204 6 32 $WHITE; box 784 204 6 32 $WHITE
  text 692 213 11 $WHITE "$BOLD" "Hello, Nok!"
  box 794 204 104 32 $BRAND_5; box 794 204 3 32 $BRAND
  text 802 213 11 $BRAND_D "$BOLD" "See you"
  track 569 248 350 60
  clipb 586 254 312 48 $BRAND_2 "shot-01"
  track 569 316 350 64
  wave 588 348 90 46 2 1 $BRAND_3
  wave 684 348 102 46 6 1 $BRAND_4
  wave 796 348 100 46 9 0.8 $BRAND_3
  playhead 684 182 440
  text 692 396 12 $MUTED "$FONT" "block start = first word"
}

d_review() {
  card 40 150 560 300
  box 56 166 528 226 0x1F2937
  scene 156 178 328 202 390
  box 56 166 100 226 0x1F2937; box 484 166 100 226 0x1F2937
  box 290 246 60 60 0x000000@0.5
  ctext 323 254 36 $WHITE "$FONT" "▶"
  box 56 404 528 4 $LINE
  box 56 404 360 4 $BRAND
  box 410 398 14 14 $BRAND
  text 56 420 13 $INK "$MONO" "00:12:10"
  rtext 584 420 13 $MUTED "$MONO" "total 00:18:00"
  box 270 414 100 28 $INK
  ctext 320 420 13 $WHITE "$BOLD" "Space"
  card 616 150 304 300
  text 632 164 15 $INK "$BOLD" "Watch the whole edit"
  box 617 192 302 1 $LINE
  local items=("No gaps between shots" "No unintended silence" "No clipped speech" "Text inside the frame" "Final duration checked") i y
  for i in "${!items[@]}"; do
    y=$((208 + i * 44))
    if [ $i -lt 3 ]; then check 632 $y; else uncheck 632 $y; fi
    text 662 $((y + 1)) 14 $INK2 "$FONT" "${items[i]}"
  done
  box 632 424 272 6 $LINE; box 632 424 164 6 $BRAND
}

d_export() {
  # the Export button at the top right of the window
  card 40 150 560 44
  box 41 151 558 42 $SOFT
  text 56 163 13 $MUTED "$FONT" "Untitled project · 00:18"
  button 498 156 90 32 "Export" filled
  ctext 543 194 14 $INK "$BOLD" "▲"
  # the export dialog
  box 44 212 560 238 $LINE
  card 40 208 560 238
  text 56 218 15 $INK "$BOLD" "Export"
  rtext 584 216 16 $MUTED "$FONT" "×"
  box 41 242 558 1 $LINE
  local labels=("Name" "Export to" "Resolution" "Format" "Codec" "Frame rate")
  local values=("draft-final" "Movies/Exports" "1080 × 1920  (as draft)" "MP4" "H.264" "30fps")
  local i y
  for i in "${!labels[@]}"; do
    y=$((250 + i * 32))
    text 56 $((y + 8)) 13 $MUTED "$FONT" "${labels[i]}"
    field 170 $y 260 28 "${values[i]}"
    [ $i -ge 2 ] && rtext 420 $((y + 6)) 13 $MUTED "$FONT" "▾"
  done
  button 448 346 136 34 "Export" filled
  button 448 390 136 34 "Cancel"
  # the saved file, played back locally
  card 616 150 304 300
  text 632 164 15 $INK "$BOLD" "Saved file"
  box 617 192 302 1 $LINE
  scene 632 206 272 153 770
  box 746 260 44 44 0x000000@0.45
  ctext 769 266 26 $WHITE "$FONT" "▶"
  text 632 372 14 $INK "$BOLD" "draft-final.mp4"
  text 632 396 12 $MUTED "$MONO" "1080×1920 · H.264 · 30 fps"
  text 632 420 13 $BRAND "$BOLD" "✓  plays locally"
}

# ------------------------------------------------------------------ driver

still() { # id number title line diagram
  begin 1
  chrome "$2" "$3"
  "$5"
  bar_still "$4"
  render_jpg "$1"
}
clip() { # id number title line1 line2 line3 diagram
  begin 4.5
  chrome "$2" "$3"
  "$7"
  bar_clip "$4" "$5" "$6"
  render_mp4 "$1"
}

ONLY=("$@")
want() {
  [ ${#ONLY[@]} -eq 0 ] && return 0
  local w
  for w in "${ONLY[@]}"; do [ "$w" = "$1" ] && return 0; done
  return 1
}

if want import; then still import 1 "Import media" \
  "Create a project and choose Media > Import." d_import; fi
if want sequence; then still sequence 2 "Arrange the sequence" \
  "Drag shot-00.mp4 to the start of the main track." d_sequence; fi
if want trim; then clip trim 3 "Trim a shot" \
  "Select the clip and locate its right edge." \
  "Drag that edge left to shorten the ending." \
  "Play across the cut and listen for clipped words." d_trim; fi
if want split; then clip split 4 "Split at the playhead" \
  "Select the clip and move the playhead to the cut." \
  "Click Split above the timeline." \
  "Check that the two pieces still meet at the cut." d_split; fi
if want cut; then still cut 5 "Cut out a section" \
  "Split at both ends of the unwanted section." d_cut; fi
if want transition; then clip transition 6 "Add a transition" \
  "Place two clips side by side on one track." \
  "Drag an effect from Transitions onto the join." \
  "Adjust Duration and preview the whole transition." d_transition; fi
if want frame; then still frame 7 "Match the frame ratio" \
  "Use Ratio to match the draft canvas." d_frame; fi
if want crop; then clip crop 8 "Crop out padding" \
  "Select the clip and open Crop." \
  "Move the crop box to keep the subject in view." \
  "Check the full shot and keep padding if needed." d_crop; fi
if want audio; then still audio 9 "Balance the audio" \
  "Select the clip with louder speech." d_audio; fi
if want text; then still text 10 "Add an on-screen title" \
  "Choose Text > Add text and replace the placeholder." d_text; fi
if want srt; then still srt 11 "Import an SRT file" \
  "Choose Captions > Add Captions > Import file." d_srt; fi
if want caption; then still caption 12 "Generate auto captions" \
  "For speech without subtitles, open Captions > Auto Captions." d_caption; fi
if want proofread; then still proofread 13 "Proofread the captions" \
  "Select a caption and correct the words." d_proofread; fi
if want review; then still review 14 "Review the edit" \
  "Press Space to play the entire edit." d_review; fi
if want export; then still export 15 "Export the video" \
  "Click Export and choose a new name and folder." d_export; fi
