#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (headless).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh"
build="${BUILD_DIR:-$here/build}"
# The fuzz corpus (seeds, examples, every input that once found a fault) and then a fixed number
# of generated inputs from a fixed seed, through the packet reader's fuzz target.
"$here/scripts/fuzz.sh" replay 2>&1 | tail -n 12
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600
