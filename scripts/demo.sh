#!/bin/bash
# The main job: installs what is missing, builds, starts a local test server and runs the
# program's command line against it. The copy engine is still being built, so for now this
# shows the parts that exist.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_SANITIZE=OFF \
  -DFERROX_BUILD_TESTS=OFF >/dev/null
cmake --build build-release >/dev/null
state_dir=$(mktemp -d /tmp/ferrox-demo-XXXXXX)
trap './scripts/test-mariadb.sh stop "$state_dir/mariadb" >/dev/null' EXIT
./scripts/test-mariadb.sh start "$state_dir/mariadb"
./build-release/src/mysqlferrox --help
echo "demo: the copy engine is not built yet; the server above was started and will be stopped."
