# Helpers shared by the command-line copy benchmarks (sourced, not run). Source it after the
# test server's mariadb.env, which sets FERROX_TEST_DB_*.

export MYSQL_PWD="$FERROX_TEST_DB_PASSWORD"
connect=(--no-defaults --default-character-set=utf8mb4 -h"$FERROX_TEST_DB_HOST" -P"$FERROX_TEST_DB_PORT"
  -u"$FERROX_TEST_DB_USER")
sql() { mariadb "${connect[@]}" --batch --skip-column-names "$@"; }
now() { date +%s.%N; }
# Arithmetic on decimals with awk (bc is not on every machine).
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# Creates bench_src.t holding $1 rows, an empty bench_dst.t like it, and the further empty
# databases named after $1. Seeded (rand(42) starts the sequence), so every run copies the same
# rows: integers of both signs, a large bigint, decimal, double, datetime, a short code, a text
# with quotes, backslashes, 4-byte characters and NULLs.
generate_bench_table() {
  local rows=$1 extra
  shift
  {
    echo "DROP DATABASE IF EXISTS bench_src; DROP DATABASE IF EXISTS bench_dst;"
    for extra in "$@"; do echo "DROP DATABASE IF EXISTS $extra; CREATE DATABASE $extra CHARACTER SET utf8mb4;"; done
    cat <<SQL
CREATE DATABASE bench_src CHARACTER SET utf8mb4;
CREATE DATABASE bench_dst CHARACTER SET utf8mb4;
CREATE TABLE bench_src.t (id INT PRIMARY KEY, qty INT, amount BIGINT, price DECIMAL(12,2),
  ratio DOUBLE, created DATETIME, code VARCHAR(40), note TEXT);
INSERT INTO bench_src.t
SELECT seq, FLOOR(RAND(42) * 1000000) - 500000, FLOOR(RAND() * 9000000000000),
       ROUND(RAND() * 100000, 2), RAND() * 1e6,
       '2000-01-01' + INTERVAL FLOOR(RAND() * 700000000) SECOND,
       CONCAT('code-', HEX(FLOOR(RAND() * 4294967295))),
       IF(seq % 10 = 0, NULL, CONCAT('note '' quoted'' \\\\ ', REPEAT('x', seq % 60), ' 😀'))
FROM bench_src.seq_1_to_$rows;
CREATE TABLE bench_dst.t LIKE bench_src.t;
SQL
  } | sql
}
