#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (C++ tests, browser tests, desktop window tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
