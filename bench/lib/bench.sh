# Helpers shared by the command-line copy benchmarks (sourced, not run). Source it after the
# test server's mariadb.env, which sets FERROX_TEST_DB_*.

export MYSQL_PWD="$FERROX_TEST_DB_PASSWORD"
connect=(--no-defaults --default-character-set=utf8mb4 -h"$FERROX_TEST_DB_HOST" -P"$FERROX_TEST_DB_PORT"
  -u"$FERROX_TEST_DB_USER")
sql() { mariadb "${connect[@]}" --batch --skip-column-names "$@"; }
now() { date +%s.%N; }
# Arithmetic on decimals with awk (bc is not on every machine).
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# checksum SCHEMA TABLE...: the tables' CHECKSUM TABLE values, one line.
checksum() {
  local schema=$1 list="" table
  shift
  for table in "$@"; do list+="${list:+, }$schema.$table"; done
  sql -e "CHECKSUM TABLE $list" | awk '{ print $2 }' | tr '\n' ' '
}

# Fails the run when the copy differs from its source.
verify() {
  local label=$1 schema=$2
  shift 2
  local expected actual
  expected=$(checksum bench_src "$@")
  actual=$(checksum "$schema" "$@")
  if [[ "$expected" != "$actual" ]]; then
    echo "$label: the copy differs from its source ($actual != $expected)" >&2
    exit 1
  fi
}

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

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

# Creates bench_src.w holding $1 wide rows (about 440 bytes each as a dump writes them), empty
# tables like it in bench_dst and bench_ins, and an empty bench_dump. Seeded: int key, bigint,
# varchar(64) with multibyte text and emoji, char(10), decimal(12,2), double, date, datetime,
# timestamp, tinyint, enum and a TEXT of about 1 KB in a fifth of the rows; about 10% NULLs;
# quotes, backslashes, tabs and line breaks in the texts; a secondary index.
generate_wide_table() {
  local rows=$1
  sql <<SQL
DROP DATABASE IF EXISTS bench_src; DROP DATABASE IF EXISTS bench_dst;
DROP DATABASE IF EXISTS bench_dump; DROP DATABASE IF EXISTS bench_ins;
CREATE DATABASE bench_src CHARACTER SET utf8mb4; CREATE DATABASE bench_dst CHARACTER SET utf8mb4;
CREATE DATABASE bench_dump CHARACTER SET utf8mb4; CREATE DATABASE bench_ins CHARACTER SET utf8mb4;
CREATE TABLE bench_src.w (id INT PRIMARY KEY, big BIGINT, name VARCHAR(64), code CHAR(10),
  amount DECIMAL(12,2), ratio DOUBLE, day DATE, at DATETIME, stamp TIMESTAMP NULL, flag TINYINT,
  kind ENUM('new','paid','sent','done'), body TEXT, KEY day_kind (day, kind));
INSERT INTO bench_src.w
SELECT seq,
  IF(seq % 10 = 1, NULL, FLOOR(RAND(42) * 1e15) - 5e14),
  IF(seq % 10 = 2, NULL, CONCAT('Müller ''', seq % 97, '\\\\ tab\there Ωμέγα 😀 ', REPEAT('é', seq % 20))),
  IF(seq % 10 = 3, NULL, LPAD(HEX(seq), 10, '0')),
  ROUND(RAND() * 1e8, 2) - 5e7,
  IF(seq % 10 = 4, NULL, RAND() * 1e9),
  '2000-01-01' + INTERVAL (seq % 9000) DAY,
  '2010-01-01' + INTERVAL FLOOR(RAND() * 400000000) SECOND,
  IF(seq % 10 = 5, NULL, '2015-01-01' + INTERVAL FLOOR(RAND() * 300000000) SECOND),
  CAST(seq % 128 AS SIGNED) - 64,
  ELT(1 + seq % 4, 'new', 'paid', 'sent', 'done'),
  IF(seq % 5 = 0,
     CONCAT('line one\nline "two"\r\n', REPEAT(CONCAT('word', seq % 13, ' ''q'' \\\\ '), 80)),
     IF(seq % 10 = 7, NULL, 'short'))
FROM bench_src.seq_1_to_$rows;
CREATE TABLE bench_dst.w LIKE bench_src.w;
CREATE TABLE bench_ins.w LIKE bench_src.w;
SQL
}
