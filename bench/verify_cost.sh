#!/bin/bash
# What verifying a copy costs: the benchmark's table copied by a "TableToTable" session with
# and without verify=1, in turns in the same run, into an empty table each time.
#
#   bench/verify_cost.sh [ROWS]              (default 1000000)
#   FERROX_BENCH_ROUNDS=n                    rounds of each copy, the median counts (3)
#
# Prints each round's seconds, the medians, the verification's own time from the log's
# "Verify ... took N ms" line, and the extra time as a share of the copy without verify.
# Target: under 20%.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
rounds=${FERROX_BENCH_ROUNDS:-3}

# shellcheck source=lib/setup.sh
. bench/lib/setup.sh verify
session="$work/copy.uld"
table_session "$session" t

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "generating $rows rows ..."
generate_bench_table "$rows"
plain=() verified=() checks=()
for round in $(seq 1 "$rounds"); do
  sql -e "TRUNCATE bench_dst.t"
  run_ours "$session"
  plain+=("$ours_seconds")
  sql -e "TRUNCATE bench_dst.t"
  run_ours "$session" verify=1
  verified+=("$ours_seconds")
  if ! grep -q ' verified (' "$work/copy.log"; then
    echo "the verified copy did not verify:" >&2
    cat "$work/copy.log" >&2
    exit 1
  fi
  took=$(sed -n 's/.*; took \([0-9]*\) ms\..*/\1/p' "$work/copy.log" | tail -1)
  checks+=("$(calc "$took / 1000")")
  printf 'round %d: copy %.2f s, copy with verify %.2f s (verification %.2f s)\n' "$round" \
    "${plain[-1]}" "${verified[-1]}" "${checks[-1]}"
done
plain_median=$(printf '%s\n' "${plain[@]}" | median)
verified_median=$(printf '%s\n' "${verified[@]}" | median)
check_median=$(printf '%s\n' "${checks[@]}" | median)
printf 'median of %d rounds, %d rows:\n' "$rounds" "$rows"
printf '  copy without verify:  %.2f s\n' "$plain_median"
printf '  copy with verify=1:   %.2f s\n' "$verified_median"
printf '  verification itself:  %.2f s = %.1f%% of the copy without verify\n' "$check_median" \
  "$(calc "100 * $check_median / $plain_median")"
printf '  extra wall time:      %.1f%% of the copy without verify  (target < 20%%)\n' \
  "$(calc "100 * ($verified_median - $plain_median) / $plain_median")"
grep -E 'Verify .*took|verified \(' "$work/copy.log" | sed 's/\r$//; s/^/  log: /'
