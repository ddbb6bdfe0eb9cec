#!/usr/bin/env bash
# Builds librix and its benchmarks in Release and runs the whole-run benchmark
# (librix beside grep, medians of several runs). Extra arguments go to it,
# e.g. --runs 15, --no-tmux, --keep, or --large for the 1,000,000-entry
# catalog of the text-first targets. With MICRO=1 the micro-benchmarks run
# too, with TEXT=1 the text finder and line counter beside grep, with QUERY=1
# librix-query beside ripgrep, grep and iconv (librix_query_speed; ripgrep is
# installed for it).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${QUERY:-0}" == 1 ]]; then scripts/deps.sh bench; else scripts/deps.sh test; fi
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLIBRIX_BENCH=ON -DLIBRIX_TESTS=OFF >/dev/null
ninja -C "$build" >/dev/null
"$build/bench/librix_whole_run" --runs 9 "$@"
if [[ "${MICRO:-0}" == 1 ]]; then
  "$build/bench/librix_micro"
fi
if [[ "${TEXT:-0}" == 1 ]]; then
  "$build/bench/librix_text_search"
fi
if [[ "${QUERY:-0}" == 1 ]]; then
  "$build/bench/librix_query_speed" --runs 7
fi
