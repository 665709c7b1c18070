#!/bin/sh
# The plain Release build as users get it (no sanitizers, warnings as errors) into
# build-ci-release/: runs every suite that needs no server, makes the Debian package, installs
# it (dpkg -i, as root or through sudo) and runs the installed program.
set -eu
cd "$(dirname "$0")/.."
BUILD=build-ci-release
./scripts/install-deps.sh
. scripts/lib/build.sh
# shellcheck disable=SC2086
# Only what this check uses is built: the program, its manual page and the suites that need no
# server (the server suites ran in the sanitizer build). The package's install step then builds
# nothing more (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY).
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_SANITIZE=OFF \
  -DFERROX_WERROR=ON -DFERROX_BUILD_GUI=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  $FERROX_LAUNCHER >/dev/null
cmake --build "$BUILD" --target mysqlferrox man_page ferrox_serverless_suites
# The suites that need no server: unit tests, the program's own argument handling and the
# scheduled-task suites labelled "crontab" (cron is installed above; they save the user's crontab
# and put it back, and their batch-file tests belong in the Release run too). "-L ." leaves out
# the placeholder tests CTest adds for the suites not built here (they carry no label).
ctest --test-dir "$BUILD" --output-on-failure -j2 --timeout 600 -L . -LE 'db|ssh'

(cd "$BUILD" && cpack -G DEB >/dev/null)
DEB=$(ls "$BUILD"/mysqlferrox_*.deb)
echo "release-check: $DEB ($(du -k "$DEB" | cut -f1) KiB)"
dpkg-deb -f "$DEB" Depends
for path in ./usr/bin/mysqlferrox ./usr/share/applications/mysqlferrox.desktop \
  ./usr/share/icons/hicolor/scalable/apps/mysqlferrox.svg ./usr/share/man/man1/mysqlferrox.1 \
  ./usr/share/doc/mysqlferrox/README.md; do
  if ! dpkg-deb -c "$DEB" | grep " $path\$" >/dev/null; then
    echo "release-check: $path is missing from the package" >&2
    exit 1
  fi
done

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
WAS_INSTALLED=0
if dpkg-query -W -f='${Status}' mysqlferrox 2>/dev/null | grep -q "install ok installed"; then
  WAS_INSTALLED=1
fi
$SUDO dpkg -i "$DEB" >/dev/null
status=0
HOME_DIR=$(mktemp -d)
HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" /usr/bin/mysqlferrox --help >/dev/null || status=$?
HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" /usr/bin/mysqlferrox --version || status=$?
rm -rf "$HOME_DIR"
if [ "$WAS_INSTALLED" = "0" ]; then $SUDO dpkg -r mysqlferrox >/dev/null; fi
if [ "$status" != "0" ]; then
  echo "release-check: the installed mysqlferrox exited $status" >&2
  exit 1
fi
echo "release-check: the installed package runs"
