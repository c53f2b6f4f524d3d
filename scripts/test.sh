#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (headless).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh"
build="${BUILD_DIR:-$here/build}"
# A short fuzzing run of the packet reader (set FUZZ_SECONDS=0 to skip it).
if [ "${FUZZ_SECONDS:-30}" != 0 ]; then
  # A fixed seed, so that a run is repeatable; scripts/fuzz.sh alone draws a new one.
  FUZZ_SEED="${FUZZ_SEED:-1}" "$here/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}" 2>&1 | tail -n 12
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600
