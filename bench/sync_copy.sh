#!/bin/bash
# What copying only the differences (diff=1) costs against a full Replace copy, on the wide
# table: a Replace into the full target (empties and refills it) is the yardstick; then a sync
# of the equal tables; then a sync after 0.1% of the rows changed, spread over the table (a
# third updated in the source, a third deleted from the source, a third deleted from the target
# so the source's rows are missing there). After each sync compare=1 must find the tables equal.
# Then 20 rows are changed, one every 50,000, and compare=1 times the comparison of these sparse
# changes twice: the way the program picks, and by checksums (MYSQLFERROX_SYNC_COMPARE).
#
#   bench/sync_copy.sh [ROWS]        (default 1000000)
#   FERROX_BENCH_ROUNDS=n            rounds, the medians count (3)
#   FERROX_TEST_DB_DURABLE=0         a server without the durable settings (default 1: flushes
#                                    the log at every commit, doublewrite on, 2 GB buffer pool)
#
# Targets: the sync after 0.1% changed at least 5x faster than the full copy; the sync of equal
# tables under 25% of the full copy; peak memory under 64 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
rounds=${FERROX_BENCH_ROUNDS:-3}
export FERROX_TEST_DB_DURABLE=${FERROX_TEST_DB_DURABLE:-1}

# shellcheck source=lib/setup.sh
. bench/lib/setup.sh sync
session="$work/sync.uld"
{
  printf '[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n'
  printf 'SourceSchema=bench_src\nSourceTable=w\nDestSchema=bench_dst\nDestTable=w\nLoadType=1\n\n'
  logon_sections bench_src bench_dst
} >"$session"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
end_line() { grep -E 'key ranges compared, [0-9]+ differed' "$work/copy.log" | sed 's/\r$//; s/^\[[^]]*\] //' | tail -1; }
peak_kb=0
note_peak() { if [ "$ours_peak_kb" -gt "$peak_kb" ]; then peak_kb=$ours_peak_kb; fi; }
check_equal() {
  run_ours "$session" compare=1
  note_peak
  grep -q 'the tables are equal' "$work/copy.log" || { echo "not equal after the sync" >&2; exit 1; }
}

echo "generating $rows wide rows ..."
generate_wide_table "$rows"
run_ours "$session"

full=() equal=() changed=() sparse=() sparse_checksums=()
every=3000
for round in $(seq 1 "$rounds"); do
  run_ours "$session"
  full+=("$ours_seconds")
  full_kb=$ours_peak_kb
  printf 'round %d: full Replace copy into the full target %.2f s, peak %d KB\n' "$round" \
    "$ours_seconds" "$ours_peak_kb"
  run_ours "$session" diff=1
  note_peak
  equal+=("$ours_seconds")
  printf 'round %d: sync of equal tables %.2f s, peak %d KB\n  %s\n' "$round" "$ours_seconds" \
    "$ours_peak_kb" "$(end_line)"
  # 0.1% of the rows, spread over the whole key range; the offset moves each round.
  offset=$((round * 7))
  sql -e "UPDATE bench_src.w SET name = CONCAT('changed ', $round, ' ', id), amount = amount + 1
            WHERE id % $every = $offset;
          DELETE FROM bench_src.w WHERE id % $every = $offset + 1000;
          DELETE FROM bench_dst.w WHERE id % $every = $offset + 2000;"
  run_ours "$session" diff=1
  note_peak
  changed+=("$ours_seconds")
  printf 'round %d: sync after 0.1%% changed %.2f s, peak %d KB\n  %s\n' "$round" "$ours_seconds" \
    "$ours_peak_kb" "$(end_line)"
  check_equal
  # 20 rows, one every 50,000: compared (not written) the program's way and by checksums.
  sql -e "UPDATE bench_src.w SET amount = amount + 1 WHERE id % 50000 = $offset"
  ours_differ_ok=1 run_ours "$session" compare=1
  sparse+=("$ours_seconds")
  sparse_line=$(grep -E 'key ranges compared' "$work/copy.log" | grep -v Elapsed | tail -1 |
    grep -oE '\([0-9]+ small ranges[^)]*\)')
  MYSQLFERROX_SYNC_COMPARE=checksums ours_differ_ok=1 run_ours "$session" compare=1
  sparse_checksums+=("$ours_seconds")
  printf 'round %d: compare after 20 rows changed %.2f s, by checksums %.2f s\n  %s\n' "$round" \
    "${sparse[-1]}" "$ours_seconds" "$sparse_line"
  run_ours "$session" diff=1
  check_equal
done
full=$(printf '%s\n' "${full[@]}" | median)
equal_median=$(printf '%s\n' "${equal[@]}" | median)
changed_median=$(printf '%s\n' "${changed[@]}" | median)
printf '%d rows, median of %d rounds, server %s:\n' "$rows" "$rounds" \
  "$([ "$FERROX_TEST_DB_DURABLE" = 1 ] && echo durable || echo 'flush_log_at_trx_commit=2')"
printf '  full Replace copy        %8.2f s\n' "$full"
printf '  sync, 0.1%% changed       %8.2f s   %.1fx faster (target >= 5x)\n' "$changed_median" \
  "$(calc "$full / $changed_median")"
printf '  sync, equal tables       %8.2f s   %.1f%% of the full copy (target < 25%%)\n' \
  "$equal_median" "$(calc "100 * $equal_median / $full")"
printf '  compare, 20 rows changed %8.2f s   (by checksums %.2f s)\n' \
  "$(printf '%s\n' "${sparse[@]}" | median)" "$(printf '%s\n' "${sparse_checksums[@]}" | median)"
printf '  peak memory of the syncs %8d KB  (target < 65536 KB; full copy %d KB)\n' "$peak_kb" "$full_kb"
