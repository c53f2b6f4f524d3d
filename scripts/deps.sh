#!/usr/bin/env bash
# Installs what a Debian 12 machine lacks to build, test and run the program.
set -euo pipefail
pkgs=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n libpugixml-dev libxlsxwriter-dev libminizip-dev libbenchmark-dev
      libssl-dev openssl poppler-utils libnss3-tools
      fonts-liberation fonts-dejavu-core xvfb xauth clang-14 libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
