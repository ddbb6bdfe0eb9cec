#!/usr/bin/env bash
# Checks the format of every source, test, benchmark and fuzz file
# (.clang-format), builds librix with AddressSanitizer and
# UndefinedBehaviorSanitizer, fuzzes every reader of outside bytes for a
# minute (the targets side by side; the longer run is `scripts/fuzz.sh 600`),
# then runs every test. Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

# `clang-format -i FILE` puts a file right.
format_status=0
find src tests bench fuzz -name '*.cc' -o -name '*.h' | sort | xargs clang-format --dry-run --Werror ||
  format_status=$?
if [ "$format_status" -ne 0 ]; then
  echo "test: format check FAILED; the build and the tests run all the same"
fi
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLIBRIX_SANITIZE=ON -DLIBRIX_WERROR=ON \
  -DLIBRIX_TEST_HOOKS=ON >/dev/null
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
[ "$format_status" -ne 0 ] && exit "$format_status"
exit "$fuzz_status"
