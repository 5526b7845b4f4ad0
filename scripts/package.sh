#!/usr/bin/env bash
# Builds the Debian packages kadrel and kadrel-desktop into dist/, with Debian's
# own compiler flags (hardening included), for the /usr prefix, in build-package/.
#   bash scripts/package.sh && sudo apt-get install ./dist/kadrel_*.deb ./dist/kadrel-desktop_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh package
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B build-package -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build build-package -j "${JOBS:-$(nproc)}"
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
mkdir -p dist
rm -f dist/kadrel_*.deb dist/kadrel-desktop_*.deb
mv build-package/*.deb dist/
ls dist/*.deb
