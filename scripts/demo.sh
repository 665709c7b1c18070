#!/bin/bash
# The main job: installs what is missing, builds the program (Release), starts a throwaway
# MariaDB server on 127.0.0.1, loads a small demo shop (scripts/demo/demo_schema.sql), writes a
# session file per table and copies each table into a second schema through the program's
# command line, then prints the log's summary, checks the copies and says where the files are.
# With a display (DISPLAY or WAYLAND_DISPLAY set) it then opens the window logged on to the demo's
# source and target, and the server stays up until the window is closed; --no-window skips that.
# The server is stopped (and its data removed) however the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

open_window=1
for argument in "$@"; do
  case "$argument" in
    --no-window) open_window=0 ;;
    *)
      echo "usage: $0 [--no-window]" >&2
      exit 2
      ;;
  esac
done
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then open_window=0; fi

./scripts/install-deps.sh
echo "demo: building (Release) into build-release ..."
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_SANITIZE=OFF \
  -DFERROX_BUILD_TESTS=OFF >/dev/null
cmake --build build-release --target mysqlferrox >/dev/null
program="$repo/build-release/src/mysqlferrox"

state_dir=$(mktemp -d /tmp/ferrox-demo-XXXXXX)
trap './scripts/test-mariadb.sh stop "$state_dir/mariadb" >/dev/null 2>&1 || true; rm -rf "$state_dir"' EXIT
./scripts/test-mariadb.sh start "$state_dir/mariadb"
# shellcheck disable=SC1091
. "$state_dir/mariadb/mariadb.env"
export MYSQL_PWD="$FERROX_TEST_DB_PASSWORD"
sql() {
  mariadb --no-defaults --default-character-set=utf8mb4 -h"$FERROX_TEST_DB_HOST" \
    -P"$FERROX_TEST_DB_PORT" -u"$FERROX_TEST_DB_USER" --batch --skip-column-names "$@"
}
sql <scripts/demo/demo_schema.sql
echo "demo: loaded ferrox_demo_src (customers, products, orders); ferrox_demo_dst has the empty tables"

out_dir="$repo/build-release/demo"
rm -rf "$out_dir"
mkdir -p "$out_dir"
log_file="$out_dir/demo.log"

# One "TableToTable" session per table. The logon sections hold the throwaway server's password
# in plain text (PasswordEncrypted=0), so the files are readable by their owner only.
logon_section() {
  printf '[%s]\nServer=%s\nPort=%s\nUsername=%s\nPassword=%s\nPasswordEncrypted=0\nDatabase=%s\n\n' \
    "$1" "$FERROX_TEST_DB_HOST" "$FERROX_TEST_DB_PORT" "$FERROX_TEST_DB_USER" \
    "$FERROX_TEST_DB_PASSWORD" "$2"
}
status=0
for table in customers products orders; do
  session="$out_dir/$table.uld"
  (
    umask 077
    {
      printf '[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n'
      printf 'SourceSchema=ferrox_demo_src\nSourceTable=%s\n' "$table"
      printf 'DestSchema=ferrox_demo_dst\nDestTable=%s\nLoadType=0\nErrorsToAllow=0\n\n' "$table"
      logon_section SourceDB ferrox_demo_src
      logon_section TargetDB ferrox_demo_dst
    } >"$session"
  )
  echo "demo: $program session=$session logfile=$log_file"
  "$program" "session=$session" "logfile=$log_file" || status=$?
done

echo
echo "demo: summary from the log:"
grep -E '\] (From Table|To Table|[0-9]+ records|Total Convert Records|Convert Failed)|\[error\]' \
  "$log_file" | sed 's/\r$//; s/^/  /'
echo
echo "demo: rows and checksums, source -> target:"
for table in customers products orders; do
  src=$(sql -e "SELECT COUNT(*) FROM ferrox_demo_src.$table")
  dst=$(sql -e "SELECT COUNT(*) FROM ferrox_demo_dst.$table")
  src_sum=$(sql -e "CHECKSUM TABLE ferrox_demo_src.$table" | cut -f2)
  dst_sum=$(sql -e "CHECKSUM TABLE ferrox_demo_dst.$table" | cut -f2)
  same="identical"
  if [[ "$src" != "$dst" || "$src_sum" != "$dst_sum" ]]; then same="DIFFERENT"; status=1; fi
  printf '  %-10s %4s -> %4s rows  (%s)\n' "$table" "$src" "$dst" "$same"
done
echo
echo "demo: session files: $out_dir/{customers,products,orders}.uld"
echo "demo: log file:      $log_file"
echo "demo: program:       $program  (try: $program --help)"
if [[ $status -ne 0 ]]; then
  echo "demo: the copy FAILED (exit status $status); see the log above" >&2
  exit "$status"
fi
if [[ $open_window -eq 0 ]]; then
  echo "demo: done; the test server stops now."
  exit 0
fi

# The window logs on with the two logon sections of a file private to the user (the password
# never appears on a command line); it is removed with the server's folder.
logon_file="$state_dir/logon.ini"
(
  umask 077
  {
    logon_section SourceDB ferrox_demo_src
    logon_section TargetDB ferrox_demo_dst
  } >"$logon_file"
)
echo "demo: opening the window logged on to ferrox_demo_src and ferrox_demo_dst;"
echo "demo: the test server stops when the window is closed."
# The copies decide the exit status; how the window ended is only told.
window_status=0
MYSQLFERROX_LOGON_FILE="$logon_file" "$program" || window_status=$?
echo "demo: window closed (status $window_status); the test server stops now."
