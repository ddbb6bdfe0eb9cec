#!/usr/bin/env bash
# Installs the Debian packages that a command needs, and nothing when all are
# there:
#   deps.sh build   building and running librix (scripts/try.sh)
#   deps.sh test    that, and the test, fuzz and benchmark tools
#                   (scripts/test.sh, scripts/bench.sh)
#   deps.sh bench   that, and ripgrep, the anchor of librix-query's benchmark
#                   (scripts/bench.sh QUERY=1); no test needs it
# An entry "a|b" is met by either package and installs the first one that the
# release has; an entry ending in "?" is left out where the release has none.
set -euo pipefail

build=(cmake ninja-build g++ libncurses-dev nlohmann-json3-dev)
# libclang-rt-dev is the fuzzer runtime of the release's default clang; older
# releases ship that runtime with clang itself, and fuzz.sh skips without it.
# python3, jq and sqlite3 run the librix-query examples and the checks of its output.
# clang-format checks the layout of the sources (scripts/test.sh); GNU time
# gives the fuzz targets' processor time (scripts/fuzz.sh).
test=(libgtest-dev libgmock-dev libbenchmark-dev tmux ncurses-term clang clang-format "libclang-rt-dev?" python3 jq sqlite3 time)

case "${1:-}" in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${build[@]}" "${test[@]}") ;;
  bench) wanted=("${build[@]}" "${test[@]}" ripgrep) ;;
  *) echo "usage: $0 build|test|bench" >&2; exit 2 ;;
esac

# Whole outputs, not pipes into grep -q: under pipefail a writer cut off by
# grep's early exit would fail the test.
installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}
available() {
  local policy
  policy="$(apt-cache policy "$1" 2>/dev/null)"
  [[ "$policy" == *"Candidate: "* && "$policy" != *"Candidate: (none)"* ]]
}

unmet=()
for entry in "${wanted[@]}"; do
  met=0
  IFS='|' read -r -a names <<<"${entry%\?}"
  for p in "${names[@]}"; do
    if installed "$p"; then met=1; break; fi
  done
  [ "$met" -eq 1 ] || unmet+=("$entry")
done
[ ${#unmet[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -qq
missing=()
for entry in "${unmet[@]}"; do
  IFS='|' read -r -a names <<<"${entry%\?}"
  pick=""
  for p in "${names[@]}"; do
    if available "$p"; then pick=$p; break; fi
  done
  if [ -n "$pick" ]; then
    missing+=("$pick")
  elif [[ "$entry" == *\? ]]; then
    echo "deps: ${entry%\?} is not in this release; going on without it"
  else
    echo "deps: none of ${entry} is in this release's package lists" >&2
    exit 1
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
