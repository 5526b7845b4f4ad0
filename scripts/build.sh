#!/usr/bin/env bash
# Sets up the machine and builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# KADREL_WERROR=ON in the environment holds the build to pedantic warnings as errors (CI does).
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKADREL_WERROR="${KADREL_WERROR:-OFF}" >/dev/null
cmake --build build -j "$(nproc)"
