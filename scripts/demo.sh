#!/usr/bin/env bash
# Sets up, builds, makes the built-in sample media once and runs one draft run on it.
# Prints the run folder on success.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >&2
bash scripts/make_sample.sh sample >&2
mkdir -p out
exec build/src/cli/kadrel --preview \
  "Morning coffee routine for busy people. Add captions and trim the intro." \
  out sample/reference.mp4 sample/footage-1.mp4 sample/footage-2.mp4 sample/footage-3.mp4
