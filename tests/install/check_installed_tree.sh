#!/usr/bin/env bash
# The installed tree as a user gets it: `cmake --install` into a fresh prefix; the
# checkers of its menu entry, AppStream data and manual say nothing; its icons have
# their sizes and its shell completion completes; each Debian package's doc files
# come with its component; then the tree, moved elsewhere, still runs: the
# version, the desktop module (found, so only the missing display stops the
# window), and a draft run made from another folder.
# usage: check_installed_tree.sh BUILD_DIR VERSION APPLICATION_ID DESKTOP(ON|OFF)
set -euo pipefail
build=$1 version=$2 id=$3 desktop=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/kadrel-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs the command; fails when it exits with other than 0 or prints anything at all.
silent() {
  local said
  said=$("$@" 2>&1) || fail "$* exited with $?: $said"
  [[ -z $said ]] || fail "$* printed: $said"
}
man_warnings() { # as lintian reads a manual: every groff warning on standard error
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" >/dev/null
}
appstream_issues() { # appstreamcli's verdict without its line of success: validate FILE or validate-tree FOLDER
  local said
  said=$(LC_ALL=C.UTF-8 appstreamcli "$1" --no-net --pedantic "$2" 2>&1) || { echo "$said"; return 1; }
  # Its mark of success is a check mark where the locale can show one, else a question mark.
  grep -v '^\(✔\|?\) Validation was successful\.$' <<<"$said" | grep -v '^$' || true
}
png_size() { # WxH from the PNG's header
  local bytes
  read -ra bytes < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((bytes[0] << 24) + (bytes[1] << 16) + (bytes[2] << 8) + bytes[3]))x$(((bytes[4] << 24) + (bytes[5] << 16) + (bytes[6] << 8) + bytes[7]))"
}

tree=$work/installed
cmake --install "$build" --prefix "$tree" >/dev/null
share=$tree/share
[[ -x $tree/bin/kadrel ]] || fail "no bin/kadrel"

silent man_warnings "$share/man/man1/kadrel.1.gz"
silent bash -c 'source "$1"; COMP_WORDS=(kadrel --ver); COMP_CWORD=1; _kadrel; [[ ${COMPREPLY[*]} == --version ]] ||
  { echo "completed to: ${COMPREPLY[*]}"; exit 1; }' bash "$share/bash-completion/completions/kadrel"
[[ -f $share/doc/kadrel/LICENSE ]] || fail "no LICENSE in share/doc/kadrel"

# The Debian packages' own doc files, only with a component of its own.
[[ ! -e $share/doc/kadrel/copyright ]] || fail "a whole install has the Debian copyright file"
components=(program)
[[ $desktop == ON ]] && components+=(desktop)
for component in "${components[@]}"; do
  cmake --install "$build" --prefix "$work/$component" --component "$component" >/dev/null
done
packages=(kadrel)
[[ $desktop == ON ]] && packages+=(kadrel-desktop)
for package in "${packages[@]}"; do
  docs=$work/${components[0]}/share/doc/$package
  [[ $package == kadrel-desktop ]] && docs=$work/desktop/share/doc/$package
  [[ $(head -n 1 "$docs/copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "$package: copyright is not in Debian's machine-readable format"
  first=$(gzip -dc "$docs/changelog.Debian.gz" | head -n 1)
  [[ $first == "kadrel ($version-"* ]] || fail "$package: changelog.Debian.gz begins with $first, not version $version"
done

if [[ $desktop == ON ]]; then
  silent desktop-file-validate "$share/applications/$id.desktop"
  silent appstream_issues validate "$share/metainfo/$id.metainfo.xml"
  silent appstream_issues validate-tree "$tree"  # the entry, the AppStream data and the icons together
  [[ -f $share/icons/hicolor/scalable/apps/$id.svg ]] || fail "no scalable icon"
  for size in 48x48 128x128 256x256; do
    icon=$share/icons/hicolor/$size/apps/$id.png
    [[ $(png_size "$icon") == "$size" ]] || fail "$icon is $(png_size "$icon")"
  done
  grep -qx "StartupWMClass=$id" "$share/applications/$id.desktop" || fail "StartupWMClass is not $id"
fi

# Moved elsewhere after installing.
moved=$work/moved/somewhere/else
mkdir -p "$(dirname "$moved")"
mv "$tree" "$moved"
[[ $("$moved/bin/kadrel" --version) == "kadrel $version" ]] || fail "--version: $("$moved/bin/kadrel" --version)"
if [[ $desktop == ON ]]; then
  module=$(find "$moved" -name kadrel-desktop.so)
  [[ -n $module ]] || fail "no kadrel-desktop.so in the tree"
  status=0
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$moved/bin/kadrel" 2>&1) || status=$?
  [[ $status == 1 && $said == "Could not open Kadrel: no display" ]] ||
    fail "the window of the moved tree: exit $status, $said"
  rm "$module"
  status=0
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$moved/bin/kadrel" 2>&1) || status=$?
  [[ $status == 1 && $said == "Could not open Kadrel: the desktop module is missing; looked for $module and "* ]] ||
    fail "without the module: exit $status, $said"
fi

# A run from another folder, with relative paths.
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"
cd "$elsewhere"
ff=(ffmpeg -nostdin -v error -y)
"${ff[@]}" -f lavfi -i "color=c=red:s=160x90:r=30:d=1" -f lavfi -i "color=c=blue:s=160x90:r=30:d=1" \
  -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0[v]" -map "[v]" -c:v libx264 -pix_fmt yuv420p reference.mp4
"${ff[@]}" -f lavfi -i "testsrc2=s=160x90:r=30:d=2" -f lavfi -i "sine=d=2" -c:v libx264 -pix_fmt yuv420p -c:a aac \
  -shortest clip.mp4
mkdir out
folder=$("$moved/bin/kadrel" --preview "Morning coffee" out reference.mp4 clip.mp4 2>"$work/stages") ||
  fail "the run: $(cat "$work/stages")"
[[ -f $folder/Ready.txt ]] || fail "no Ready.txt in the run folder $folder"
[[ $folder == "$(pwd -P)/out/Kadrel-"* ]] || fail "the run folder is $folder"
echo "installed, checked, moved and run: $folder"
