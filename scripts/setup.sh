#!/usr/bin/env bash
# Installs what Kadrel needs to build, test and run on Debian 12, from Debian's
# packages and the npm registry only. Quick when everything is already there.
#   bash scripts/setup.sh          the whole build: command line, desktop, tests
#   bash scripts/setup.sh clang    also clang 19 with libc++ 19 (the second build of .ci/run)
#   bash scripts/setup.sh package  only what the Debian packages are built from (scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

# What the Debian packages are built from: the program and the desktop module, no tests.
package_build=(
  cmake g++ make pkg-config nlohmann-json3-dev libicu-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  dpkg-dev file  # dpkg-buildflags, and dpkg-shlibdeps for what the binaries need
)
packages=(
  "${package_build[@]}"
  ffmpeg
  nlohmann-json3-dev libicu-dev libgtest-dev libgmock-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev
  xvfb xauth dbus-x11 fonts-thai-tlwg fonts-dejavu-core gstreamer1.0-libav
  chromium
  openbox x11-xkb-utils libxtst-dev shotcut libglib2.0-bin
  melt  # tests only: renders the MLT projects
  desktop-file-utils appstream man-db  # tests only: check the installed menu entry, AppStream data and manual
  locales  # tests only: de_DE.UTF-8, a locale that writes a decimal comma
  librsvg2-bin  # scripts/make_icons.sh: the icon's PNG sizes from its SVG
)
# The command line alone needs only: cmake g++ make nlohmann-json3-dev libicu-dev.
if [ "${1:-}" = clang ]; then
  packages+=(clang-19 libc++-19-dev libc++abi-19-dev)
fi
if [ "${1:-}" = package ]; then
  packages=("${package_build[@]}")
else
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "${1:-}" = package ] && exit 0

# The tests write numbers under a decimal-comma locale too.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "Generating the de_DE.UTF-8 locale" >&2
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)$/\1/' /etc/locale.gen
  grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi

# Browser tests drive the system Chromium through playwright-core (Node.js 18 or
# later: Debian's own nodejs will do); no browser is downloaded.
if [ -f tests/browser/package.json ]; then
  if [ ! -d tests/browser/node_modules/playwright-core ]; then
    (cd tests/browser && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
