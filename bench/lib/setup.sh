# The start of a command-line benchmark (sourced from the repository root): installs what is
# missing, builds the Release program into build-release (sets program), makes a work folder
# (sets work; $1 names it) and starts a throwaway MariaDB server there (port
# FERROX_BENCH_DB_PORT, 34306 by default, or the next free one), then sources bench.sh. The
# server stops and the folder goes when the script exits.

./scripts/install-deps.sh >/dev/null
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_SANITIZE=OFF \
  -DFERROX_BUILD_TESTS=OFF >/dev/null
cmake --build build-release --target mysqlferrox >/dev/null
program="$(pwd)/build-release/src/mysqlferrox"

work=$(mktemp -d "/tmp/ferrox-bench-$1-XXXXXX")
trap './scripts/test-mariadb.sh stop "$work/mariadb" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
FERROX_TEST_DB_PORT=${FERROX_BENCH_DB_PORT:-34306} ./scripts/test-mariadb.sh start "$work/mariadb" >/dev/null
# shellcheck disable=SC1091
. "$work/mariadb/mariadb.env"
# shellcheck source=bench.sh
. bench/lib/bench.sh
mkdir -p "$work/home"

# logon_sections SOURCE_SCHEMA TARGET_SCHEMA: the [SourceDB] and [TargetDB] sections of a session
# file that log both sides on to the benchmark's server.
logon_sections() {
  local side
  for side in "SourceDB:$1" "TargetDB:$2"; do
    printf '[%s]\nServer=%s\nPort=%s\nUsername=%s\nPassword=%s\nPasswordEncrypted=0\nDatabase=%s\n\n' \
      "${side%%:*}" "$FERROX_TEST_DB_HOST" "$FERROX_TEST_DB_PORT" "$FERROX_TEST_DB_USER" \
      "$FERROX_TEST_DB_PASSWORD" "${side#*:}"
  done
}

# table_session FILE TABLE: a "TableToTable" session from bench_src.TABLE into bench_dst.TABLE.
table_session() {
  {
    printf '[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n'
    printf 'SourceSchema=bench_src\nSourceTable=%s\nDestSchema=bench_dst\nDestTable=%s\nLoadType=0\n\n' "$2" "$2"
    logon_sections bench_src bench_dst
  } >"$1"
}

# run_ours SESSION [PARAMETER...]: runs the program on the session as a batch file does; sets
# ours_seconds and ours_peak_kb (maximum resident set size). A failed copy ends the benchmark;
# with ours_differ_ok=1 exit status 1 (a comparison that found differences) is not a failure.
run_ours() {
  local session=$1 start status=0
  shift
  rm -f "$work/copy.log"
  start=$(now)
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" /usr/bin/time -v -o "$work/time.txt" \
    "$program" "session=$session" "logfile=$work/copy.log" "$@" || status=$?
  if [ "$status" != 0 ] && ! { [ "$status" = 1 ] && [ "${ours_differ_ok:-0}" = 1 ]; }; then
    echo "the copy failed:" >&2
    cat "$work/copy.log" >&2
    exit 1
  fi
  ours_seconds=$(calc "$(now) - $start")
  ours_peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): *//p' "$work/time.txt")
}
