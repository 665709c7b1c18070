#!/bin/bash
# Every write path of the command-line copy beside mariadb-dump | mariadb and INSERT ... SELECT,
# on one throwaway server in one run.
#
#   bench/copy_paths.sh [WIDE_ROWS] [NARROW_ROWS] [SET_ROWS]   (defaults 1000000 1000000 400000)
#   FERROX_BENCH_ROUNDS=n       rounds of every copy; the median counts (3)
#   FERROX_BENCH_BASELINE=PATH  another build of mysqlferrox (an earlier commit, say), measured
#                               beside this one on the wide table in the same run
#
# The wide table (about 420 bytes a row): int key, bigint, varchar(64) with multibyte text and
# emoji, char(10), decimal(12,2), double, date, datetime, timestamp, tinyint, enum and a TEXT of
# about 1 KB in a fifth of the rows; about 10% NULLs; quotes, backslashes, tabs and line breaks
# in the texts; a secondary index. Seeded, so every run copies the same rows.
#
# Printed per table shape: the median seconds of each path, its ratio to the dump pipeline
# (rows per second, ours / theirs) and the program's peak memory (maximum resident set size);
# every copy is checked equal to its source with CHECKSUM TABLE. Then SET_ROWS rows in 8 tables
# copied as one table set with 1 and 2 threads.
# Targets on the wide table: default path >= 1.5, threads=2 >= 2.2, peak < 64 MB everywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
wide_rows=${1:-1000000}
narrow_rows=${2:-1000000}
set_rows=${3:-400000}
rounds=${FERROX_BENCH_ROUNDS:-3}

# shellcheck source=lib/setup.sh
. bench/lib/setup.sh paths

# measure LABEL SCHEMA TABLES PREPARE COMMAND...: runs PREPARE then COMMAND, rounds times; the
# copy is verified after each round. Sets the results in times_<n> and peaks_<n>.
declare -A median_seconds peak_mb
measure() {
  local label=$1 schema=$2 tables=$3 prepare=$4
  shift 4
  local times=() peak=0 round start
  for round in $(seq 1 "$rounds"); do
    eval "$prepare"
    if [[ "$1" == ours || "$1" == baseline ]]; then
      shift_args=("${@:2}")
      if [[ "$1" == baseline ]]; then
        local own_program=$program
        program=$FERROX_BENCH_BASELINE
        run_ours "${shift_args[@]}"
        program=$own_program
      else
        run_ours "${shift_args[@]}"
      fi
      times+=("$ours_seconds")
      if [[ "$ours_peak_kb" -gt "$peak" ]]; then peak=$ours_peak_kb; fi
    else
      start=$(now)
      eval "$*"
      times+=("$(calc "$(now) - $start")")
    fi
    # shellcheck disable=SC2086
    verify "$label" "$schema" $tables
  done
  median_seconds[$label]=$(median "${times[@]}")
  peak_mb[$label]=$( [[ "$peak" -gt 0 ]] && calc "$peak / 1024" || echo "-")
  printf '  %-34s %s  median %.2f s\n' "$label" "$(printf '%.2f ' "${times[@]}")" "${median_seconds[$label]}"
}

report() {
  local rows=$1 dump_label=$2
  shift 2
  local label ratio peak
  for label in "$@"; do
    ratio=$(calc "${median_seconds[$dump_label]} / ${median_seconds[$label]}")
    peak=${peak_mb[$label]}
    if [[ "$peak" != "-" ]]; then peak=$(printf '%.1f MB' "$peak"); fi
    printf '  %-34s %8.2f s %10.0f rows/s  ratio %.2f  peak %s\n' "$label" \
      "${median_seconds[$label]}" "$(calc "$rows / ${median_seconds[$label]}")" "$ratio" "$peak"
  done
}

echo "generating $wide_rows wide rows ..."
generate_wide_table "$wide_rows"
printf 'wide table: %s bytes a row as the dump writes it\n' \
  "$(mariadb-dump "${connect[@]}" --single-transaction bench_src w | wc -c | awk -v rows="$wide_rows" '{ printf "%.0f", $1 / rows }')"
table_session "$work/wide.uld" w
empty_dst='sql -e "TRUNCATE bench_dst.w"'
echo "wide table, $wide_rows rows, $rounds rounds (seconds of each round):"
measure "mysqlferrox default" bench_dst w "$empty_dst" ours "$work/wide.uld"
measure "mysqlferrox bulk=0 (INSERT)" bench_dst w "$empty_dst" ours "$work/wide.uld" bulk=0
measure "mysqlferrox threads=2" bench_dst w "$empty_dst" ours "$work/wide.uld" threads=2
measure "mariadb-dump | mariadb" bench_dump w 'sql -e "DROP TABLE IF EXISTS bench_dump.w"' \
  'mariadb-dump "${connect[@]}" --single-transaction bench_src w | mariadb "${connect[@]}" bench_dump'
measure "INSERT ... SELECT (same server)" bench_ins w 'sql -e "TRUNCATE bench_ins.w"' \
  'sql -e "INSERT INTO bench_ins.w SELECT * FROM bench_src.w"'
baseline_labels=()
if [[ -n "${FERROX_BENCH_BASELINE:-}" ]]; then
  measure "baseline default" bench_dst w "$empty_dst" baseline "$work/wide.uld"
  measure "baseline bulk=0 (INSERT)" bench_dst w "$empty_dst" baseline "$work/wide.uld" bulk=0
  measure "baseline threads=2" bench_dst w "$empty_dst" baseline "$work/wide.uld" threads=2
  baseline_labels=("baseline default" "baseline bulk=0 (INSERT)" "baseline threads=2")
fi
echo "wide table, medians:"
report "$wide_rows" "mariadb-dump | mariadb" "mysqlferrox default" "mysqlferrox bulk=0 (INSERT)" \
  "mysqlferrox threads=2" "${baseline_labels[@]}" "mariadb-dump | mariadb" \
  "INSERT ... SELECT (same server)"

echo "generating $set_rows rows in 8 tables ..."
tables=""
maps=""
for i in 1 2 3 4 5 6 7 8; do
  sql -e "CREATE TABLE bench_src.s$i LIKE bench_src.w;
    INSERT INTO bench_src.s$i SELECT * FROM bench_src.w WHERE id <= $set_rows AND id % 8 = $((i - 1))"
  tables+="${tables:+ }s$i"
  maps+="${maps:+|}-1;s$i;s$i"
done
{
  printf '[Load]\nConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n'
  printf 'SourceSchema=bench_src\nSelectedItems=%s\nDestSchema=bench_set\nLoadType=Append\n' "${tables// /,}"
  printf 'TableMaps=%s\n\n' "$maps"
  logon_sections bench_src bench_set
} >"$work/set.ula"
new_set='sql -e "DROP DATABASE IF EXISTS bench_set; CREATE DATABASE bench_set CHARACTER SET utf8mb4"
  for t in $tables; do sql -e "CREATE TABLE bench_set.$t LIKE bench_src.$t"; done'
echo "table set of 8 tables, $set_rows rows:"
measure "set, 1 thread" bench_set "$tables" "$new_set" ours "$work/set.ula"
measure "set, threads=2" bench_set "$tables" "$new_set" ours "$work/set.ula" threads=2
# shellcheck disable=SC2086
measure "set, mariadb-dump | mariadb" bench_set "$tables" \
  'sql -e "DROP DATABASE IF EXISTS bench_set; CREATE DATABASE bench_set CHARACTER SET utf8mb4"' \
  'mariadb-dump "${connect[@]}" --single-transaction bench_src '"$tables"' | mariadb "${connect[@]}" bench_set'
echo "table set, medians:"
report "$set_rows" "set, mariadb-dump | mariadb" "set, 1 thread" "set, threads=2" \
  "set, mariadb-dump | mariadb"

echo "generating $narrow_rows narrow rows ..."
generate_bench_table "$narrow_rows" bench_dump
table_session "$work/narrow.uld" t
echo "narrow table, $narrow_rows rows:"
measure "narrow, default" bench_dst t 'sql -e "TRUNCATE bench_dst.t"' ours "$work/narrow.uld"
measure "narrow, threads=2" bench_dst t 'sql -e "TRUNCATE bench_dst.t"' ours "$work/narrow.uld" threads=2
measure "narrow, mariadb-dump | mariadb" bench_dump t 'sql -e "DROP TABLE IF EXISTS bench_dump.t"' \
  'mariadb-dump "${connect[@]}" --single-transaction bench_src t | mariadb "${connect[@]}" bench_dump'
echo "narrow table, medians:"
report "$narrow_rows" "narrow, mariadb-dump | mariadb" "narrow, default" "narrow, threads=2" \
  "narrow, mariadb-dump | mariadb"
