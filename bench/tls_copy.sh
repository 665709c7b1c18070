#!/bin/bash
# The cost of TLS: the wide benchmark table copied by the program with both sides in the clear
# and both sides encrypted (VERIFY_IDENTITY, the strictest mode), round-robin on one server that
# offers TLS, median of the rounds.
#
#   bench/tls_copy.sh [ROWS]        (default 300000)
#   FERROX_BENCH_ROUNDS=n           rounds (3)
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-300000}
rounds=${FERROX_BENCH_ROUNDS:-3}
export FERROX_TEST_DB_TLS=offered
# shellcheck source=lib/setup.sh
. bench/lib/setup.sh tls

# session FILE MODE: a "TableToTable" session from bench_src.w into bench_dst.w, both sides
# logged on by the name the server's certificate carries, with the TLS mode.
session() {
  {
    printf '[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n'
    printf 'SourceSchema=bench_src\nSourceTable=w\nDestSchema=bench_dst\nDestTable=w\nLoadType=0\n\n'
    local side
    for side in "SourceDB:bench_src" "TargetDB:bench_dst"; do
      printf '[%s]\nServer=localhost\nPort=%s\nUsername=%s\nPassword=%s\nPasswordEncrypted=0\n' \
        "${side%%:*}" "$FERROX_TEST_DB_PORT" "$FERROX_TEST_DB_USER" "$FERROX_TEST_DB_PASSWORD"
      printf 'Database=%s\nSslMode=%s\nSslCa=%s\n\n' "${side#*:}" "$2" "$FERROX_TEST_DB_TLS_CA"
    done
  } >"$1"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

echo "generating $rows wide rows ..."
generate_wide_table "$rows"
expected=$(sql -e "CHECKSUM TABLE bench_src.w" | awk '{ print $2 }')
declare -A times
modes=(DISABLED VERIFY_IDENTITY)
for mode in "${modes[@]}"; do session "$work/$mode.uld" "$mode"; done
for round in $(seq 1 "$rounds"); do
  for mode in "${modes[@]}"; do
    sql -e "TRUNCATE bench_dst.w"
    start=$(now)
    if ! HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$program" \
      "session=$work/$mode.uld" "logfile=$work/copy.log"; then
      echo "the $mode copy failed:" >&2
      cat "$work/copy.log" >&2
      exit 1
    fi
    seconds=$(calc "$(now) - $start")
    if [[ "$(sql -e "CHECKSUM TABLE bench_dst.w" | awk '{ print $2 }')" != "$expected" ]]; then
      echo "the $mode copy differs from its source" >&2
      exit 1
    fi
    times[$mode]+="$seconds "
    printf '  round %d %-16s %.2f s\n' "$round" "$mode" "$seconds"
  done
done
plain=$(median ${times[DISABLED]})
encrypted=$(median ${times[VERIFY_IDENTITY]})
printf 'medians: DISABLED %.2f s, VERIFY_IDENTITY %.2f s, TLS costs %.1f%%\n' "$plain" "$encrypted" \
  "$(calc "($encrypted / $plain - 1) * 100")"
