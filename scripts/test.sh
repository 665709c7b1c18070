#!/bin/sh
# Installs what is missing, builds with sanitizers and runs every test suite (ctest starts and
# stops the throwaway MariaDB server and sshd the suites need).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
. scripts/lib/build.sh
# shellcheck disable=SC2086
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFERROX_SANITIZE=ON \
  -DFERROX_WERROR=ON -DFERROX_BUILD_GUI=ON $FERROX_LAUNCHER >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j2 --timeout 600
