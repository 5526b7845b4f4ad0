#!/usr/bin/env bash
# Rebuilds the fifteen CapCut lesson slides and clips in assets/guide from
# scratch, using only FFmpeg's drawing filters and the DejaVu fonts.
# Pictures: baseline JPEG, 960x540. Clips: H.264 MP4, yuv420p, no audio,
# 4.5 s, three caption lines of 1.5 s each with a "n / 3" counter.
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

# Palette: one indigo brand colour with its tints, on cool neutrals.
BG=0xF3F4F6      # page
CARD=0xFFFFFF    # panels
LINE=0xE5E7EB    # hairlines
LINE2=0xD1D5DB   # stronger outlines
INK=0x111827     # text and the bottom bar
MUTED=0x6B7280   # secondary text
FAINT=0x9CA3AF
BRAND=0x4F46E5   # indigo
BRAND_D=0x3730A3
BRAND_2=0x6366F1
BRAND_3=0x818CF8
BRAND_4=0xA5B4FC
BRAND_5=0xC7D2FE
BRAND_6=0xE0E7FF
TRACK=0xEEF0F4

# ---------------------------------------------------------------- graph helpers
# The picture is built as one filter graph: a chain of drawbox/drawtext steps
# on a coloured canvas, with overlays of solid blocks where something moves.

begin() { # duration
  DUR=$1; G=""; N=0; T=0; cur=v0
  G="color=c=$BG:s=960x540:r=30:d=$DUR,format=yuv420p[v0];"
}
op() {
  local nxt=v$((++N))
  G+="[$cur]$1[$nxt];"; cur=$nxt
}
en() { [ -n "${1:-}" ] && printf ":enable='%s'" "$1" || true; }
# box x y w h colour [enable]
box() { op "drawbox=x=$1:y=$2:w=$3:h=$4:color=$5:t=fill$(en "${6:-}")"; }
# outline x y w h colour thickness [enable]
outline() { op "drawbox=x=$1:y=$2:w=$3:h=$4:color=$5:t=$6$(en "${7:-}")"; }
# card x y w h : white panel with a hairline border
card() { box "$1" "$2" "$3" "$4" $LINE2; box $(($1 + 1)) $(($2 + 1)) $(($3 - 2)) $(($4 - 2)) $CARD; }
# text x y size colour font text [enable]   (x and y may be expressions)
text() {
  local f=$WORK/t$((++T)).txt
  printf '%s' "$6" >"$f"
  op "drawtext=fontfile=$5:textfile=$f:expansion=none:x=$1:y=$2:fontsize=$3:fontcolor=$4$(en "${7:-}")"
}
# ctext cx y size colour font text [enable] : centred on cx
ctext() { text "($1-text_w/2)" "$2" "$3" "$4" "$5" "$6" "${7:-}"; }
# mover w h colour xexpr yexpr [enable] : solid block whose position follows time t
mover() {
  local m=m$((++N)) nxt=v$((++N))
  G+="color=c=$3:s=$1x$2:r=30:d=$DUR[$m];[$cur][$m]overlay=x='$4':y='$5'$(en "${6:-}")[$nxt];"
  cur=$nxt
}
# ease a b : progress 0..1 between times a and b (smooth)
ease() { printf '(0.5-0.5*cos(PI*clip((t-%s)/(%s-%s),0,1)))' "$1" "$2" "$1"; }
# moving text: mtext xexpr y size colour font text [enable]
mtext() { text "$1" "$2" "$3" "$4" "$5" "$6" "${7:-}"; }

# ------------------------------------------------------------------ chrome
# chrome number title : page, header, title
chrome() {
  box 0 0 960 58 $CARD
  box 0 58 960 1 $LINE
  box 32 17 24 24 $BRAND
  box 38 23 4 12 $CARD
  box 42 27 8 4 $CARD
  box 46 23 4 4 $CARD
  box 46 31 4 4 $CARD
  text 68 21 15 $INK "$BOLD" "KADREL · EDITING GUIDE"
  text "(928-text_w)" 22 13 $MUTED "$FONT" "CAPCUT  ·  STEP $1 OF 15"
  text 40 78 32 $INK "$BOLD" "$2"
  box 40 122 44 4 $BRAND
}
# bar_still "line" : dark bottom bar with one caption line
bar_still() {
  box 0 472 960 68 $INK
  box 0 472 6 68 $BRAND
  text 40 494 22 0xFFFFFF "$FONT" "$1"
}
# bar_clip "l1" "l2" "l3" : the three caption lines, 1.5 s each, with counter
bar_clip() {
  box 0 472 960 68 $INK
  box 0 472 6 68 $BRAND
  local i a b
  for i in 1 2 3; do
    a=$(awk "BEGIN{print ($i-1)*1.5}"); b=$(awk "BEGIN{print $i*1.5}")
    text 40 494 22 0xFFFFFF "$FONT" "${!i}" "gte(t,$a)*lt(t,$b)"
    text "(928-text_w)" 496 18 $BRAND_4 "$BOLD" "$i / 3" "gte(t,$a)*lt(t,$b)"
  done
  # progress: three segments, the current one in indigo
  box 0 470 960 2 0x374151
  mover 320 2 $BRAND "320*floor(t/1.5)" 470
}

render_jpg() { # name quality
  printf '%s' "${G%;}" >"$WORK/graph.txt"
  ffmpeg -v error -y -filter_complex_script "$WORK/graph.txt" -map "[$cur]" \
    -frames:v 1 -pix_fmt yuvj444p -q:v "$2" "$OUT/$1.jpg"
}
render_mp4() { # name crf
  printf '%s' "${G%;}" >"$WORK/graph.txt"
  ffmpeg -v error -y -filter_complex_script "$WORK/graph.txt" -map "[$cur]" \
    -t 4.5 -r 30 -c:v libx264 -preset slow -crf "$2" -pix_fmt yuv420p \
    -x264-params keyint=30:min-keyint=30 -an -movflags +faststart "$OUT/$1.mp4"
}

# ------------------------------------------------------------------ widgets
# timeline x y w h : panel with ruler; sets TLX TLY TLW for tracks
timeline() {
  card "$1" "$2" "$3" "$4"
  box $(($1 + 1)) $(($2 + 1)) $(($3 - 2)) 26 0xF9FAFB
  box $(($1 + 1)) $(($2 + 27)) $(($3 - 2)) 1 $LINE
  local x s=0
  for ((x = $1 + 40; x < $1 + $3 - 30; x += 80)); do
    box $x $(($2 + 18)) 1 9 $FAINT
    box $((x + 40)) $(($2 + 22)) 1 5 $LINE2
    text $((x + 4)) $(($2 + 7)) 10 $MUTED "$MONO" "$(printf '00:%02d' $s)"
    s=$((s + 2))
  done
  TLX=$1; TLY=$2; TLW=$3
}
# clip x y w h colour label : a timeline clip with a thumbnail strip
clipb() {
  box "$1" "$2" "$3" "$4" "$5"
  box "$1" "$2" "$3" 3 0xFFFFFF@0.25
  box "$1" $(($2 + $4 - 14)) "$3" 14 0x000000@0.18
  text $(($1 + 8)) $(($2 + 8)) 12 0xFFFFFF "$BOLD" "$6"
}
# playhead x top bottom
playhead() {
  box $(($1 - 6)) "$2" 13 10 $INK
  box "$1" "$2" 2 $(($3 - $2)) $INK
}
# moving playhead: mplayhead xexpr top bottom [enable]
mplayhead() {
  mover 13 10 $INK "($1)-6" "$2" "${4:-}"
  mover 2 $(($3 - $2)) $INK "$1" "$2" "${4:-}"
}
# button x y w h label [filled]
button() {
  if [ "${6:-}" = filled ]; then
    box "$1" "$2" "$3" "$4" $BRAND
    ctext $(($1 + $3 / 2)) $(($2 + ($4 - 14) / 2)) 14 0xFFFFFF "$BOLD" "$5"
  else
    box "$1" "$2" "$3" "$4" $LINE2
    box $(($1 + 1)) $(($2 + 1)) $(($3 - 2)) $(($4 - 2)) $CARD
    ctext $(($1 + $3 / 2)) $(($2 + ($4 - 14) / 2)) 14 $INK "$FONT" "$5"
  fi
}

# ------------------------------------------------------------------ lessons
generic_timeline() {
  timeline 40 150 880 300
  clipb 80 230 200 70 $BRAND "shot-00"
  clipb 282 230 260 70 $BRAND_2 "shot-01"
  clipb 544 230 180 70 $BRAND_3 "shot-02"
  playhead 400 185 430
}

still() { # id number title line quality diagram-function
  begin 1
  chrome "$2" "$3"
  "$6"
  bar_still "$4"
  render_jpg "$1" "$5"
}
clip() { # id number title l1 l2 l3 crf diagram-function
  begin 4.5
  chrome "$2" "$3"
  "$8"
  bar_clip "$4" "$5" "$6"
  render_mp4 "$1" "$7"
}

want() { [ ${#ONLY[@]} -eq 0 ] && return 0; local w; for w in "${ONLY[@]}"; do [ "$w" = "$1" ] && return 0; done; return 1; }
ONLY=("$@")

want import && still import 1 "Import media" "Create a project and choose Media > Import." 2 generic_timeline
want sequence && still sequence 2 "Arrange the sequence" "Drag shot-00.mp4 to the start of the main track." 2 generic_timeline
want trim && clip trim 3 "Trim a shot" "Select the clip and locate its right edge." "Drag that edge left to shorten the ending." "Play across the cut and listen for clipped words." 18 generic_timeline
want split && clip split 4 "Split at the playhead" "Select the clip and move the playhead to the cut." "Click Split above the timeline." "Check that the two pieces still meet at the cut." 18 generic_timeline
want cut && still cut 5 "Cut out a section" "Split at both ends of the unwanted section." 2 generic_timeline
want transition && clip transition 6 "Add a transition" "Place two clips side by side on one track." "Drag an effect from Transitions onto the join." "Adjust Duration and preview the whole transition." 18 generic_timeline
want frame && still frame 7 "Match the frame ratio" "Use Ratio to match the draft canvas." 2 generic_timeline
want crop && clip crop 8 "Crop out padding" "Select the clip and open Crop." "Move the crop box to keep the subject in view." "Check the full shot and keep padding if needed." 18 generic_timeline
want audio && still audio 9 "Balance the audio" "Select the clip with louder speech." 2 generic_timeline
want text && still text 10 "Add an on-screen title" "Choose Text > Add text and replace the placeholder." 2 generic_timeline
want srt && still srt 11 "Import an SRT file" "Choose Captions > Add Captions > Import file." 2 generic_timeline
want caption && still caption 12 "Generate auto captions" "For speech without subtitles, open Captions > Auto Captions." 2 generic_timeline
want proofread && still proofread 13 "Proofread the captions" "Select a caption and correct the words." 2 generic_timeline
want review && still review 14 "Review the edit" "Press Space to play the entire edit." 2 generic_timeline
want export && still export 15 "Export the video" "Click Export and choose a new name and folder." 2 generic_timeline
ls -l "$OUT"/*.jpg "$OUT"/*.mp4
