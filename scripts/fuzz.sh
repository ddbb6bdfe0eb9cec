#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each one for
# a bounded time. The argument is the total time in seconds, shared out evenly
# among the targets (default 60): `scripts/fuzz.sh 600` is the longer run.
# Found crashes are left in build-fuzz/crashes/<target>/; each one belongs in
# the ordinary test suite as a regression case once it is fixed.
# Exits 77 when clang's fuzzer runtime is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
total="${1:-60}"
top="$(pwd)"

if ! command -v clang++ >/dev/null 2>&1 ||
   ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer -o /dev/null - >/dev/null 2>&1; then
  echo "fuzz: skipped, clang++ with the libFuzzer runtime (clang, libclang-rt-dev) is not installed"
  exit 77
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLIBRIX_FUZZ=ON -DLIBRIX_TESTS=OFF -DLIBRIX_WERROR=ON >/dev/null
cmake --build build-fuzz >/dev/null

targets=()
for bin in build-fuzz/fuzz/*_fuzz; do targets+=("$(basename "$bin" _fuzz)"); done
each=$(( total / ${#targets[@]} ))
[ "$each" -lt 1 ] && each=1

status=0
for t in "${targets[@]}"; do
  work="build-fuzz/corpus/$t"
  crashes="build-fuzz/crashes/$t"
  mkdir -p "$work" "$crashes"
  seeds=("fuzz/corpus/$t")
  # Catalog-reading targets also start from the bundled sample catalogs.
  if [ -d samples ] && [ -f "fuzz/corpus/$t/.samples" ]; then seeds+=(samples); fi
  log="build-fuzz/fuzz-$t.log"
  if ! "build-fuzz/fuzz/${t}_fuzz" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -dict=fuzz/librix.dict -artifact_prefix="$crashes/" -print_final_stats=1 \
      "$work" "${seeds[@]}" >"$log" 2>&1; then
    status=1
    echo "fuzz: $t FOUND A FAILURE, see $top/$log and $top/$crashes"
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
  echo "fuzz: $t ${each}s, ${runs:-0} runs, coverage ${cov:-0}, corpus $(ls "$work" | wc -l) files"
done
exit "$status"
