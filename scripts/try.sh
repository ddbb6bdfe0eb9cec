#!/usr/bin/env bash
# Builds librix in Release and starts it on a fresh copy of the bundled
# samples (the catalogs, LIBRIX.HLP and LIBRIX.DOC). The copy is always
# build-release/samples, emptied first, so runs do not pile up; what a run
# writes there (LIBRIX.CNF, the index files, RIDEDIZU.*) stays until the next.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" build
build="$top/build-release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLIBRIX_TESTS=OFF \
  -DLIBRIX_TEST_HOOKS=OFF >/dev/null
cmake --build "$build"
scratch="$build/samples"
rm -rf "$scratch"
mkdir "$scratch"
cp "$top"/samples/*.CAT "$top/samples/LIBRIX.HLP" "$top/samples/LIBRIX.DOC" "$scratch"/
# Ages are counted from a catalog's file date: date the copies as the forums
# would have, just after their newest entries.
touch -d '1992-04-01 12:00' "$scratch"/*.CAT
where() {
  echo "librix, librix-query: $build/"
  echo "samples and run files: $scratch/"
}
where
cd "$scratch"
status=0
"$build/librix" "$@" || status=$?
where
exit "$status"
