#!/usr/bin/env bash
# Fuzzes the packet reader with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh replay [RUNS]   the committed corpus, then RUNS generated inputs (default 100000)
#                                   from a fixed seed: the same inputs on every machine (the test command)
#   scripts/fuzz.sh [SECONDS]       exploration for SECONDS (default 60) from a new seed
# Needs clang-14 and libclang-rt-14-dev (Debian). Builds in build-fuzz (the "fuzz" preset of
# CMakePresets.json); findings land in build-fuzz/findings.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
mode=explore
if [ "${1:-}" = replay ]; then
  mode=replay
  shift
fi
if ! command -v clang++-14 >/dev/null; then
  echo "clang++-14 not found: apt-get install clang-14 libclang-rt-14-dev" >&2
  exit 1
fi
generator=()
command -v ninja >/dev/null || generator=(-G "Unix Makefiles")
cmake -S "$root" --preset fuzz -B "$build" "${generator[@]}" >/dev/null
cmake --build "$build" --target fuzz_packet -j"$(nproc)"

# A fresh working corpus each run: what a run adds never changes what the next one starts from.
work="$build/corpus"
findings="$build/findings"
rm -rf "$work"
mkdir -p "$work" "$findings"
cp "$root"/fuzz/corpus/* "$root"/examples/*.xml "$root"/examples/cotacao/*.xml "$work"/
common=(-max_len=65536 -dict="$root/fuzz/packet.dict" -reload=0 -print_final_stats=1 -artifact_prefix="$findings/")
cd "$findings"
if [ "$mode" = replay ]; then
  # One process, a fixed seed and a fixed number of runs: the inputs do not depend on the
  # machine's speed. Qt's hash seed and the address layout would still steer the coverage that
  # picks the next inputs, so both are fixed too. The per-input limit only catches a hang.
  norandom=()
  setarch "$(uname -m)" -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R)
  QT_HASH_SEED=0 "${norandom[@]}" "$build/fuzz/fuzz_packet" "${common[@]}" -seed=1 -runs="${1:-100000}" -timeout=600 "$work"
else
  "$build/fuzz/fuzz_packet" "${common[@]}" -seed="${FUZZ_SEED:-0}" -max_total_time="${1:-60}" -timeout=10 "$work"
fi
