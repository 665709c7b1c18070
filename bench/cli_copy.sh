#!/bin/bash
# The command-line copy beside mariadb-dump | mariadb on the same server in the same run.
#
#   bench/cli_copy.sh [ROWS] [BIG_ROWS]      (defaults 1000000 and 5000000; BIG_ROWS=0 skips)
#   FERROX_BENCH_ROUNDS=n                    rounds of the two copies, best time counts (2)
#
# Starts its own throwaway MariaDB server, generates a seeded table of ROWS mixed-type rows,
# copies it with a "TableToTable" session through the Release program's command line
# (`mysqlferrox session=... logfile=...`) and with `mariadb-dump --single-transaction src t |
# mariadb dst`, checks both copies and prints rows per second, their ratio and the program's
# peak memory (maximum resident set size from /usr/bin/time -v). Then it copies BIG_ROWS rows
# once more to show that the peak does not grow with the table.
# Targets: ratio >= 1.0, peak < 64 MB for both sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
big_rows=${2:-5000000}
rounds=${FERROX_BENCH_ROUNDS:-2}

# shellcheck source=lib/setup.sh
. bench/lib/setup.sh cli
session="$work/copy.uld"
table_session "$session" t

identical() {
  sql -e "SELECT COUNT(*) FROM bench_src.t s JOIN $1.t d USING (id) WHERE s.qty <=> d.qty AND
    s.amount <=> d.amount AND s.price <=> d.price AND s.ratio <=> d.ratio AND
    s.created <=> d.created AND s.code <=> d.code AND s.note <=> d.note"
}

echo "generating $rows rows ..."
start=$(now)
generate_bench_table "$rows" bench_dump
printf 'generated in %.1f s\n' "$(calc "$(now) - $start")"

# Both copies run in turns, each into an empty table; the best time of each counts, so a
# passing disturbance of the machine does not decide the ratio.
best_ours="" best_dump="" peak_kb=0
for round in $(seq 1 "$rounds"); do
  sql -e "DROP TABLE IF EXISTS bench_dst.t, bench_dump.t; CREATE TABLE bench_dst.t LIKE bench_src.t"
  run_ours "$session"
  ours_rows=$(sql -e "SELECT COUNT(*) FROM bench_dst.t")
  ours_same=$(identical bench_dst)
  start=$(now)
  mariadb-dump "${connect[@]}" --single-transaction bench_src t | mariadb "${connect[@]}" bench_dump
  dump_seconds=$(calc "$(now) - $start")
  dump_rows=$(sql -e "SELECT COUNT(*) FROM bench_dump.t")
  dump_same=$(identical bench_dump)
  printf 'round %d: mysqlferrox %.2f s, mariadb-dump | mariadb %.2f s\n' "$round" "$ours_seconds" \
    "$dump_seconds"
  if [[ -z "$best_ours" ]] || awk "BEGIN { exit !($ours_seconds < $best_ours) }"; then
    best_ours=$ours_seconds
  fi
  if [[ -z "$best_dump" ]] || awk "BEGIN { exit !($dump_seconds < $best_dump) }"; then
    best_dump=$dump_seconds
  fi
  if [[ "$ours_peak_kb" -gt "$peak_kb" ]]; then peak_kb=$ours_peak_kb; fi
done
ours_seconds=$best_ours dump_seconds=$best_dump ours_peak_kb=$peak_kb

ours_rate=$(calc "$rows / $ours_seconds")
dump_rate=$(calc "$rows / $dump_seconds")
printf 'best of %d rounds:\n' "$rounds"
printf 'mysqlferrox session (command line): %d rows in %.2f s = %.0f rows/s (arrived %s, identical %s)\n' \
  "$rows" "$ours_seconds" "$ours_rate" "$ours_rows" "$ours_same"
printf 'mariadb-dump | mariadb:             %d rows in %.2f s = %.0f rows/s (arrived %s, identical %s)\n' \
  "$rows" "$dump_seconds" "$dump_rate" "$dump_rows" "$dump_same"
printf 'ratio mysqlferrox / (mariadb-dump | mariadb): %.2f  (target >= 1.0)\n' \
  "$(calc "$ours_rate / $dump_rate")"
printf 'peak memory of mysqlferrox, %d rows: %.1f MB  (target < 64 MB)\n' "$rows" \
  "$(calc "$ours_peak_kb / 1024")"
grep -E '\] [0-9]+ records' "$work/copy.log" | sed 's/\r$//; s/^/  log: /'

if [[ "$big_rows" -gt 0 ]]; then
  echo "generating $big_rows rows ..."
  generate_bench_table "$big_rows" bench_dump
  run_ours "$session"
  big_arrived=$(sql -e "SELECT COUNT(*) FROM bench_dst.t")
  printf 'mysqlferrox session (command line): %d rows in %.2f s = %.0f rows/s (arrived %s)\n' \
    "$big_rows" "$ours_seconds" "$(calc "$big_rows / $ours_seconds")" "$big_arrived"
  printf 'peak memory of mysqlferrox, %d rows: %.1f MB  (target < 64 MB)\n' "$big_rows" \
    "$(calc "$ours_peak_kb / 1024")"
fi
