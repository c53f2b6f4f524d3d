#!/usr/bin/env bash
# Configures and builds everything in build/ (or $BUILD_DIR): the "linux" preset of CMakePresets.json.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
cmake -S "$here" --preset linux -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"
