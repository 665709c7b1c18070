#!/bin/bash
# What the check before a resumed copy costs: the benchmark's table copied whole, then copied
# again with resume=1, so the target's rows up to its highest key are compared with the source's
# by key ranges before anything is copied. Once with the target a clean prefix (one count and
# checksum of each side), once with three gaps of 100 rows below the highest key (halving down
# to them, then copying them).
#
#   bench/resume_check_cost.sh [ROWS]        (default 1000000)
#   FERROX_BENCH_ROUNDS=n                    rounds of each resume, the median counts (3)
#
# Prints each round's wall time and the check's own time from the log's "comparisons, N ms"
# note, and the medians; the full copy's time is the yardstick.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
rounds=${FERROX_BENCH_ROUNDS:-3}

# shellcheck source=lib/setup.sh
. bench/lib/setup.sh resume
session="$work/copy.uld"
table_session "$session" t

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
check_ms() { sed -n 's/.* comparisons, \([0-9]*\) ms).*/\1/p' "$work/copy.log" | tail -1; }

echo "generating $rows rows ..."
generate_bench_table "$rows"
run_ours "$session"
copy_seconds=$ours_seconds
printf 'full copy: %.2f s\n' "$copy_seconds"
quarter=$((rows / 4))
clean=() clean_checks=() gaps=() gap_checks=()
for round in $(seq 1 "$rounds"); do
  run_ours "$session" resume=1
  clean+=("$ours_seconds")
  clean_checks+=("$(calc "$(check_ms) / 1000")")
  sql -e "DELETE FROM bench_dst.t WHERE id BETWEEN $quarter AND $quarter + 99
            OR id BETWEEN 2 * $quarter AND 2 * $quarter + 99
            OR id BETWEEN 3 * $quarter AND 3 * $quarter + 99"
  run_ours "$session" resume=1
  if ! grep -q 'the target lacks 300 of the source' "$work/copy.log"; then
    echo "the resume did not find the three gaps:" >&2
    cat "$work/copy.log" >&2
    exit 1
  fi
  gaps+=("$ours_seconds")
  gap_checks+=("$(calc "$(check_ms) / 1000")")
  printf 'round %d: clean prefix %.2f s (check %.2f s), three gaps %.2f s (check %.2f s)\n' \
    "$round" "${clean[-1]}" "${clean_checks[-1]}" "${gaps[-1]}" "${gap_checks[-1]}"
done
printf 'median of %d rounds, %d rows (the full copy took %.2f s):\n' "$rounds" "$rows" "$copy_seconds"
printf '  resume onto a complete target:   %.2f s, the check %.2f s\n' \
  "$(printf '%s\n' "${clean[@]}" | median)" "$(printf '%s\n' "${clean_checks[@]}" | median)"
printf '  resume filling three gaps:       %.2f s, the check %.2f s\n' \
  "$(printf '%s\n' "${gaps[@]}" | median)" "$(printf '%s\n' "${gap_checks[@]}" | median)"
grep -E 'Resume ' "$work/copy.log" | sed 's/\r$//; s/^/  log: /'
