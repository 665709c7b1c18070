#!/bin/bash
# Opening and scrolling the many-tables wizard's item map page with TABLES source and TABLES
# target tables, on a throwaway test server (port FERROX_BENCH_DB_PORT, 34306 by default, or the
# next free one) and Qt's offscreen platform.
#
#   bench/item_map.sh [TABLES] [--same-names]     (default 500)
#   FERROX_BENCH_BUILD=DIR                         the build folder (build-release, made when missing)
#
# Target: opening and scrolling each under half a second.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FERROX_BENCH_BUILD:-build-release}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_SANITIZE=OFF \
    -DFERROX_BUILD_TESTS=OFF -DFERROX_BUILD_GUI=ON >/dev/null
fi
cmake --build "$build" --target bench_item_map >/dev/null

work=$(mktemp -d /tmp/ferrox-bench-item-map-XXXXXX)
trap './scripts/test-mariadb.sh stop "$work/mariadb" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
FERROX_TEST_DB_PORT=${FERROX_BENCH_DB_PORT:-34306} ./scripts/test-mariadb.sh start "$work/mariadb" >/dev/null
set -a
# shellcheck disable=SC1091
. "$work/mariadb/mariadb.env"
set +a
echo "build: $build ($(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt"))"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_item_map" "$@"
