#!/usr/bin/env bash
# Fuzzes the packet reader with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh [SECONDS]      (default 60)
# Needs clang-14 and libclang-rt-14-dev (Debian). Builds in build-fuzz; findings land in build-fuzz/findings.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
if ! command -v clang++-14 >/dev/null; then
  echo "clang++-14 not found: apt-get install clang-14 libclang-rt-14-dev" >&2
  exit 1
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DQUIRAVEL_FUZZ=ON -DQUIRAVEL_SANITIZE=ON -DQUIRAVEL_BUILD_TESTS=OFF -DQUIRAVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_packet -j"$(nproc)"

corpus="$build/corpus"
findings="$build/findings"
mkdir -p "$corpus" "$findings"
cp "$root"/examples/*.xml "$root"/examples/cotacao/*.xml "$root"/fuzz/seeds/* "$corpus"/
cd "$findings"
# FUZZ_SEED fixes libFuzzer's seed (0, the default, draws one).
"$build/fuzz/fuzz_packet" -max_total_time="$seconds" -max_len=65536 -timeout=10 -seed="${FUZZ_SEED:-0}" \
  -dict="$root/fuzz/packet.dict" -print_final_stats=1 "$corpus"
