#!/bin/bash
# The program beside the other ways to copy a table, side by side in one run, on a server with
# the durable settings of a production server, then again with the log flushed once a second.
#
#   bench/peers.sh [ROWS]            (default 1000000 wide rows)
#   FERROX_BENCH_ROUNDS=n            rounds; each round runs every method once, in turn (3)
#   FERROX_BENCH_METHODS="a b ..."   only these methods (names as below)
#   FERROX_BENCH_FLUSH="1 2"         the innodb_flush_log_at_trx_commit values measured
#
# Methods (each copies bench_src.w into an empty table and is checked with CHECKSUM TABLE):
#   dump      mariadb-dump --single-transaction | mariadb
#   mydumper  mydumper --rows 100000 --threads 2, then myloader --threads 2 (Debian's mydumper
#             package, installed here when missing)
#   default   the program's default session (one connection)
#   threads2  the same with threads=2
#   default_load, threads2_load
#             the same two sending LOAD DATA LOCAL instead of INSERTs bound to arrays of values
#             (MYSQLFERROX_BULK=load), for comparison
#   insel     INSERT ... SELECT inside the server: the bound for any client
#
# The server (FERROX_TEST_DB_DURABLE=1 in scripts/test-mariadb.sh): innodb_flush_log_at_trx_commit=1,
# doublewrite on, a 2 GB buffer pool, a 512 MB redo log, no binary log. The second pass sets
# innodb_flush_log_at_trx_commit=2 (the fast setting of the test servers) for comparison.
# Printed: every round's seconds, the medians, the ratio to the dump (higher is faster) and the
# program's peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
rounds=${FERROX_BENCH_ROUNDS:-3}
methods=${FERROX_BENCH_METHODS:-"dump mydumper default threads2 threads2_load insel"}
flush_values=${FERROX_BENCH_FLUSH:-"1 2"}

if [[ " $methods " == *" mydumper "* ]] && ! command -v mydumper >/dev/null; then
  SUDO=""
  if [[ "$(id -u)" != 0 ]]; then SUDO=sudo; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends mydumper >/dev/null
fi

export FERROX_TEST_DB_DURABLE=1
# shellcheck source=lib/setup.sh
. bench/lib/setup.sh peers
table_session "$work/wide.uld" w
dump_dir="$work/mydumper"
my_connect=(--host "$FERROX_TEST_DB_HOST" --port "$FERROX_TEST_DB_PORT" --user "$FERROX_TEST_DB_USER"
  --password "$FERROX_TEST_DB_PASSWORD")

# run_method NAME: empties the method's target, copies, sets seconds (and peak_kb for ours).
run_method() {
  local start
  peak_kb=0
  case $1 in
    dump)
      sql -e "DROP TABLE IF EXISTS bench_dump.w"
      start=$(now)
      mariadb-dump "${connect[@]}" --single-transaction bench_src w | mariadb "${connect[@]}" bench_dump
      seconds=$(calc "$(now) - $start")
      target=bench_dump
      ;;
    mydumper)
      sql -e "DROP DATABASE IF EXISTS bench_my"
      rm -rf "$dump_dir"
      start=$(now)
      mydumper "${my_connect[@]}" --database bench_src --tables-list w --rows 100000 \
        --threads 2 --outputdir "$dump_dir" >/dev/null 2>&1
      myloader "${my_connect[@]}" --directory "$dump_dir" --database bench_my --threads 2 \
        --overwrite-tables >/dev/null 2>&1
      seconds=$(calc "$(now) - $start")
      target=bench_my
      ;;
    default | threads2 | default_load | threads2_load)
      sql -e "TRUNCATE bench_dst.w"
      local bulk=arrays threads=1
      if [[ $1 == *_load ]]; then bulk=load; fi
      if [[ $1 == threads2* ]]; then threads=2; fi
      MYSQLFERROX_BULK=$bulk run_ours "$work/wide.uld" threads=$threads
      seconds=$ours_seconds peak_kb=$ours_peak_kb target=bench_dst
      ;;
    insel)
      sql -e "TRUNCATE bench_ins.w"
      start=$(now)
      sql -e "INSERT INTO bench_ins.w SELECT * FROM bench_src.w"
      seconds=$(calc "$(now) - $start")
      target=bench_ins
      ;;
  esac
  verify "$1" "$target" w
}

label() {
  case $1 in
    dump) echo "mariadb-dump | mariadb" ;;
    mydumper) echo "mydumper + myloader, 2 threads" ;;
    default) echo "mysqlferrox default" ;;
    threads2) echo "mysqlferrox threads=2" ;;
    default_load) echo "mysqlferrox default, LOAD DATA" ;;
    threads2_load) echo "mysqlferrox threads=2, LOAD DATA" ;;
    insel) echo "INSERT ... SELECT (same server)" ;;
  esac
}

echo "generating $rows wide rows ..."
generate_wide_table "$rows"
echo "server: $(sql -e "SELECT CONCAT(VERSION(), ', buffer pool ', @@innodb_buffer_pool_size DIV 1048576,
  ' MB, redo log ', @@innodb_log_file_size DIV 1048576, ' MB, doublewrite ', @@innodb_doublewrite,
  ', binary log ', @@log_bin)")"
for flush in $flush_values; do
  sql -e "SET GLOBAL innodb_flush_log_at_trx_commit = $flush"
  echo "innodb_flush_log_at_trx_commit=$flush, $rows rows, $rounds rounds in turn (seconds):"
  declare -A times=() peaks=()
  for round in $(seq 1 "$rounds"); do
    line="  round $round:"
    for method in $methods; do
      run_method "$method"
      times[$method]+="$seconds "
      if [[ "$peak_kb" -gt "${peaks[$method]:-0}" ]]; then peaks[$method]=$peak_kb; fi
      line+=$(printf ' %s %.2f' "$method" "$seconds")
    done
    echo "$line"
  done
  # shellcheck disable=SC2086
  dump_median=$(median ${times[dump]:-0})
  for method in $methods; do
    # shellcheck disable=SC2086
    middle=$(median ${times[$method]})
    peak=""
    if [[ "${peaks[$method]:-0}" -gt 0 ]]; then peak=$(printf '  peak %.1f MB' "$(calc "${peaks[$method]} / 1024")"); fi
    ratio=""
    if [[ "$dump_median" != 0 ]]; then ratio=$(printf '  ratio %.2f' "$(calc "$dump_median / $middle")"); fi
    printf '  %-34s median %6.2f s %10.0f rows/s%s%s\n' "$(label "$method")" "$middle" \
      "$(calc "$rows / $middle")" "$ratio" "$peak"
  done
  unset times peaks
done
