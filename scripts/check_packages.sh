#!/usr/bin/env bash
# Proves the Debian packages as a new user's machine gets them. It installs
# packages system-wide, so run it as root in a throwaway Debian 12 root only.
#   bash scripts/check_packages.sh       builds the packages (scripts/package.sh), has lintian
#                                        check them (no errors), then installs and runs them as below
#   bash scripts/check_packages.sh DIR   installs DIR's kadrel_*.deb and kadrel-desktop_*.deb with
#                                        apt-get, which brings everything they need; makes a run with
#                                        kadrel --preview from another folder; opens the installed
#                                        window under Xvfb and leaves its picture in DIR/window.png
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
fetched=''
get() {
  [[ -n $fetched ]] || apt-get update -qq
  fetched=1
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

dir=${1:-}
if [[ -z $dir ]]; then
  bash scripts/package.sh
  dir=dist
  get lintian
  echo "### lintian"
  lintian --info --display-info --pedantic "$dir"/kadrel_*.deb "$dir"/kadrel-desktop_*.deb | tee "$dir/lintian.txt"
  ! grep -q '^E: ' "$dir/lintian.txt" || fail "lintian reports errors"
fi
dir=$(realpath "$dir")

echo "### apt-get install"
get "$dir"/kadrel_*.deb "$dir"/kadrel-desktop_*.deb
dpkg-query -W kadrel kadrel-desktop
[[ $(command -v kadrel) == /usr/bin/kadrel ]] || fail "kadrel is $(command -v kadrel)"
kadrel --version

echo "### kadrel --preview from another folder"
elsewhere=$(mktemp -d)
cd "$elsewhere"
ff=(ffmpeg -nostdin -v error -y)
"${ff[@]}" -f lavfi -i "testsrc2=s=640x360:r=30:d=2" -f lavfi -i "smptebars=s=640x360:r=30:d=2" \
  -f lavfi -i "sine=frequency=330:duration=4" \
  -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0,format=yuv420p[v]" -map "[v]" -map 2:a -c:v libx264 -c:a aac reference.mp4
"${ff[@]}" -f lavfi -i "testsrc=s=1280x720:r=30:d=6" -f lavfi -i "sine=frequency=440:duration=6" \
  -c:v libx264 -pix_fmt yuv420p -c:a aac clip.mp4
mkdir drafts
folder=$(kadrel --preview "Morning coffee routine for busy people" drafts reference.mp4 clip.mp4)
[[ -f $folder/Ready.txt ]] || fail "no Ready.txt in $folder"
ls "$folder"

echo "### the installed window under Xvfb"
get xvfb xauth x11-utils
cat >"$elsewhere/window.sh" <<'WINDOW'
set -u
kadrel 2>"$1/window.log" &
program=$!
window=''
for _ in $(seq 1 300); do
  window=$(xwininfo -root -tree | grep '"Kadrel": ("io.github.kadrel.kadrel" "io.github.kadrel.kadrel")' | awk '{print $1}')
  [[ -n $window ]] && xwininfo -id "$window" | grep -q IsViewable && break
  sleep 0.1
done
[[ -n $window ]] || { echo "no Kadrel window"; kill "$program"; exit 1; }
sleep 2  # let it paint before the picture
ffmpeg -nostdin -v error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$1/window.png"
xwininfo -id "$window" | grep -E 'Map State|Width|Height'
kill -TERM "$program"
wait "$program"
echo "the window ended with $? after SIGTERM (128 + 15)"
WINDOW
xvfb-run -a -s "-screen 0 1024x768x24" bash "$elsewhere/window.sh" "$dir"
cat "$dir/window.log"
echo "### all done: packages in $dir"
