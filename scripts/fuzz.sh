#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan, UBSan, LeakSanitizer) and
# runs each one for a bounded time:
#
#   scripts/fuzz.sh [SECONDS]     (default 60; `scripts/fuzz.sh 600` is the longer run)
#
# Each direct target (fuzz/direct/: one reader called itself, thousands of
# inputs a second) runs SECONDS; the whole-run targets (fuzz/*_fuzz.cc: a
# librix run per input) share SECONDS among them, one after the other in one
# process. All of them run at once, so the run takes SECONDS whatever the
# number of processors; with fewer processors than processes they share the
# processors. Where there are processors to spare (LIBRIX_FUZZ_JOBS=N to say
# how many there are), a direct target whose options say `processes=N` gets
# up to N processes on one corpus, which share what they find
# (LIBRIX_FUZZ_WORKERS=N gives every direct target N).
#
# Every target gets the flags below, then those of its
# fuzz/<kind>/<name>_fuzz.options (one flag a line, # for comments;
# `processes=N` is read here, not passed on).
# Found crashes, leaks and timeouts are left in build-fuzz/crashes/<target>/;
# each one belongs in the ordinary test suite as a regression case once it is
# fixed. The figures of the run are in build-fuzz/fuzz-summary.md, with the
# inputs each target ran for every second of processor time it had.
# Exits 1 when a target found a failure, 77 when clang's fuzzer runtime is
# missing.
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
# The fuzz targets alone: the programs and the layers' link checks are not
# needed here.
targets=()
for source in fuzz/*_fuzz.cc fuzz/direct/*_fuzz.cc; do targets+=("$(basename "$source" .cc)"); done
cmake --build build-fuzz --target "${targets[@]}" >/dev/null

# Leaks are failures: LeakSanitizer on, whatever the environment says.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1"

direct=()
for bin in build-fuzz/fuzz/direct/*_fuzz; do direct+=("$(basename "$bin" _fuzz)"); done
whole=()
for bin in build-fuzz/fuzz/*_fuzz; do whole+=("$(basename "$bin" _fuzz)"); done
share=$(( total / ${#whole[@]} ))
[ "$share" -lt 1 ] && share=1
jobs="${LIBRIX_FUZZ_JOBS:-$(nproc)}"
[ "$jobs" -lt 1 ] && jobs=1

# The processes of each direct target: one each, then the processors left
# to those that ask for more, one at a time in turn, those that ask for the
# most first. The whole runs' one process comes on top of them.
declare -A workers wants
spare=$(( jobs - ${#direct[@]} ))
for t in "${direct[@]}"; do
  workers[$t]=1
  wanted=$(grep -h '^processes=' "fuzz/direct/${t}_fuzz.options" 2>/dev/null | tail -1 | cut -d= -f2 || true)
  wants[$t]="${wanted:-1}"
done
if [ -n "${LIBRIX_FUZZ_WORKERS:-}" ]; then
  for t in "${direct[@]}"; do workers[$t]=$(( LIBRIX_FUZZ_WORKERS < 1 ? 1 : LIBRIX_FUZZ_WORKERS )); done
  spare=0
fi
neediest=()
while read -r _ t; do neediest+=("$t"); done < <(
  for t in "${direct[@]}"; do echo "${wants[$t]} $t"; done | sort -k1,1nr -k2,2)
while [ "$spare" -gt 0 ]; do
  given=0
  for t in "${neediest[@]}"; do
    [ "$spare" -gt 0 ] || break
    if [ "${wants[$t]}" -gt "${workers[$t]}" ]; then
      workers[$t]=$(( ${workers[$t]} + 1 )) spare=$(( spare - 1 )) given=1
    fi
  done
  [ "$given" -eq 1 ] || break
done

results="build-fuzz/fuzz-results"
rm -rf "$results"
mkdir -p "$results"

# run KIND NAME SECONDS WORKER: one process of a target; its figures go to
# $results/NAME.WORKER.
run() {
  local kind="$1" t="$2" seconds="$3" worker="$4"
  local bin="build-fuzz/fuzz/${t}_fuzz" options="fuzz/${t}_fuzz.options"
  if [ "$kind" = direct ]; then
    bin="build-fuzz/fuzz/direct/${t}_fuzz"
    options="fuzz/direct/${t}_fuzz.options"
  fi
  local work="build-fuzz/corpus/$t" crashes="build-fuzz/crashes/$t"
  local log="build-fuzz/fuzz-$t.log"
  [ "$worker" -gt 1 ] && log="build-fuzz/fuzz-$t.$worker.log"
  local seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds+=("fuzz/corpus/$t")
  # Targets that read catalogs also start from the bundled samples.
  if [ -d samples ] && [ -f "fuzz/corpus/$t/.samples" ]; then seeds+=(samples); fi
  local flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
               -detect_leaks=1 -dict=fuzz/librix.dict -print_final_stats=1)
  if [ -f "$options" ]; then
    while read -r flag; do
      case "$flag" in ''|'#'*|processes=*) ;; *) flags+=("$flag") ;; esac
    done <"$options"
  fi
  local status=ok cpu="$results/$t.$worker.cpu" timer=()
  # The processor time the process had (user and system seconds), for the
  # inputs per processor second; GNU time (scripts/deps.sh) measures it.
  [ -x /usr/bin/time ] && timer=(/usr/bin/time -f '%U %S' -o "$cpu")
  if ! "${timer[@]}" "$bin" "${flags[@]}" -artifact_prefix="$crashes/" "$work" "${seeds[@]}" \
      >"$log" 2>&1; then
    status=failed
  fi
  # LeakSanitizer must have watched the whole run.
  if grep -q -e 'disabled leak detection' -e 'LeakSanitizer has encountered a fatal error' \
      -e 'LeakSanitizer does not work' "$log"; then
    status=no-leak-check
  fi
  local runs cov ft centis
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  # Hundredths of a second, user and system together.
  centis=$(tail -1 "$cpu" 2>/dev/null | awk '{ printf "%d", ($1 + $2) * 100 }' || true)
  echo "${runs:-0} ${cov:-0} ${ft:-0} $status ${centis:-0}" >"$results/$t.$worker"
  if [ "$status" != ok ]; then
    echo "fuzz: $t FOUND A FAILURE, see $top/$log and $top/$crashes"
  fi
}

for t in "${direct[@]}" "${whole[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  echo "$(ls "build-fuzz/crashes/$t" | wc -l)" >"$results/$t.crashes-before"
done
# whole_chain: the whole-run targets one after the other, in one process.
whole_chain() {
  for t in "${whole[@]}"; do run whole "$t" "$share" 1; done
}
# Every process at once: queued behind each other on a machine of few
# processors, the direct targets alone took their number times SECONDS over
# the processors (11 of them: six minutes of `scripts/fuzz.sh 60` on two).
# Sharing the processors gives each target the same processor time in
# SECONDS.
whole_chain &
for t in "${direct[@]}"; do
  for w in $(seq "${workers[$t]}"); do run direct "$t" "$total" "$w" & done
done
wait

# One line per target: the executions of all its processes, the coverage
# the best of them saw.
status=0
summary="build-fuzz/fuzz-summary.md"
{
  echo "| Target | Kind | Time | Processes | Executions | Per second | Per processor second | Coverage (edges) | Features | Corpus | Failures |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  for t in "${direct[@]}" "${whole[@]}"; do
    kind=whole seconds=$share
    for d in "${direct[@]}"; do [ "$d" = "$t" ] && kind=direct seconds=$total; done
    runs=0 cov=0 ft=0 procs=0 centis=0 result=ok
    for f in "$results/$t".*; do
      case "$f" in *.cpu | *.crashes-before) continue ;; esac
      [ -f "$f" ] || continue
      read -r r c x s u <"$f"
      runs=$(( runs + r )) procs=$(( procs + 1 )) centis=$(( centis + u ))
      [ "$c" -gt "$cov" ] && cov=$c
      [ "$x" -gt "$ft" ] && ft=$x
      [ "$s" = ok ] || result=$s
    done
    found=$(( $(ls "build-fuzz/crashes/$t" | wc -l) - $(cat "$results/$t.crashes-before") ))
    case "$result" in
      ok) failures=$found ;;
      no-leak-check) failures="LeakSanitizer stopped, see build-fuzz/fuzz-$t.log" ;;
      *) failures="$found, see build-fuzz/crashes/$t" ;;
    esac
    [ "$procs" -eq 0 ] && failures="did not report"
    [ "$failures" = 0 ] || status=1
    per_cpu=-
    [ "$centis" -gt 0 ] && per_cpu=$(( runs * 100 / centis ))
    echo "| $t | $kind | $seconds s | $procs | $runs | $(( runs / seconds )) | $per_cpu | $cov | $ft | $(ls "build-fuzz/corpus/$t" | wc -l) | $failures |"
  done
  # What the whole-run targets say they reached (their "reached:" line).
  for t in "${whole[@]}"; do
    line=$(grep -h '^reached: ' "build-fuzz/fuzz-$t.log" 2>/dev/null | tail -1 || true)
    [ -n "$line" ] && printf '\n%s %s\n' "$t" "$line"
  done
} >"$summary"
cat "$summary"
exit "$status"
