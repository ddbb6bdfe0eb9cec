#!/usr/bin/env bash
# Builds librix with AddressSanitizer and UndefinedBehaviorSanitizer, fuzzes
# every reader of outside bytes for a minute (the targets side by side; the
# longer run is `scripts/fuzz.sh 600`), then runs every test. Warnings are
# errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLIBRIX_SANITIZE=ON -DLIBRIX_WERROR=ON >/dev/null
cmake --build build-test

fuzz_status=0
scripts/fuzz.sh 60 || fuzz_status=$?
if [ "$fuzz_status" -eq 77 ]; then
  echo "test: fuzzing skipped (no clang fuzzer runtime)"
  fuzz_status=0
elif [ "$fuzz_status" -ne 0 ]; then
  echo "test: fuzzing FAILED (status $fuzz_status); the tests run all the same"
fi

# The test summary is the last thing printed.
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
exit "$fuzz_status"
