#!/usr/bin/env bash
# Builds librix and starts it on a scratch copy of the bundled sample catalogs.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLIBRIX_TESTS=OFF >/dev/null
cmake --build "$top/build-release"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/librix-samples-XXXXXX")"
cp "$top"/samples/*.CAT "$scratch"/
# Ages are counted from a catalog's file date: date the copies as the forums
# would have, just after their newest entries.
touch -d '1992-04-01 12:00' "$scratch"/*.CAT
echo "Sample catalogs copied to $scratch"
cd "$scratch"
exec "$top/build-release/librix" "$@"
