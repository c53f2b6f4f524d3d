#!/usr/bin/env bash
# Installs what is missing, builds, and opens the program on the example proposal
# folder that the build lays beside the executable. Without a display it runs
# under Xvfb. Pass "cotacao" to open the price-quotation example instead.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh"
build="${BUILD_DIR:-$here/build}"
exe="$build/proposta/Quiravel"
[ "${1:-}" = "cotacao" ] && exe="$build/cotacao/Quiravel"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$exe"
fi
exec "$exe"
