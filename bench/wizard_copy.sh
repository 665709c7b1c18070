#!/bin/bash
# The same copy run from the window's table wizard and from the command line, in turns, on one
# throwaway server with durable settings.
#
#   bench/wizard_copy.sh [ROWS]      (default 1000000 wide rows)
#   FERROX_BENCH_ROUNDS=n            rounds of the two runs; the median counts (3)
#
# The wizard opens the session file on its summary page and runs it from Next
# (build-release/bench/bench_wizard_copy, offscreen); the command line runs the same file. Each
# copy goes into an empty table and is checked with CHECKSUM TABLE. Printed: every round's
# seconds, the medians and the wizard's time as a share of the command line's (target 0.9-1.1).
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
rounds=${FERROX_BENCH_ROUNDS:-3}

export FERROX_TEST_DB_DURABLE=1
# shellcheck source=lib/setup.sh
. bench/lib/setup.sh wizard
cmake -S . -B build-release -DFERROX_BUILD_GUI=ON >/dev/null
cmake --build build-release --target bench_wizard_copy >/dev/null
table_session "$work/wide.uld" w

echo "generating $rows wide rows ..."
generate_wide_table "$rows"
cli_times=() wizard_times=()
for round in $(seq 1 "$rounds"); do
  sql -e "TRUNCATE bench_dst.w"
  run_ours "$work/wide.uld"
  verify "command line" bench_dst w
  cli_times+=("$ours_seconds")
  sql -e "TRUNCATE bench_dst.w"
  wizard_seconds=$(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen \
    build-release/bench/bench_wizard_copy "$work/wide.uld" 2>"$work/wizard.txt")
  verify "wizard" bench_dst w
  wizard_times+=("$wizard_seconds")
  printf '  round %d: command line %.2f s, wizard %.2f s\n' "$round" "$ours_seconds" "$wizard_seconds"
done
cli=$(median "${cli_times[@]}")
wizard=$(median "${wizard_times[@]}")
printf 'medians: command line %.2f s, wizard %.2f s; wizard / command line %.2f (target 0.9-1.1)\n' \
  "$cli" "$wizard" "$(calc "$wizard / $cli")"
