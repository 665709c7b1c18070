#!/bin/bash
# Starts or stops a throwaway MariaDB server for tests, benchmarks and the demo.
#   test-mariadb.sh start STATE_DIR   datadir under STATE_DIR, listens on 127.0.0.1 and a socket only,
#                                     writes STATE_DIR/mariadb.env (host, port, socket, user, password)
#   test-mariadb.sh stop STATE_DIR    stops the server started there (by its PID) and removes STATE_DIR
# FERROX_TEST_DB_PORT is the first port tried; FERROX_TEST_DB_MAX_PACKET the server's
# max_allowed_packet (256M by default); FERROX_TEST_DB_ZONE its default time zone and
# FERROX_TEST_DB_SQL_MODE its global sql_mode, FERROX_TEST_DB_LOCK_WAIT its
# innodb_lock_wait_timeout in seconds (the server's own defaults when unset).
# FERROX_TEST_DB_TLS=1 makes a throwaway CA, a server certificate for the name "localhost" (not
# for 127.0.0.1, so a connection by address meets a name mismatch) and a client certificate under
# STATE_DIR/tls, starts the server with require_secure_transport=ON and adds the account
# x509user (password in the env file) that must show a client certificate; the env file then
# names the files (FERROX_TEST_DB_TLS_CA, _CERT, _KEY, _OTHER_CA: a CA that signed nothing here).
# FERROX_TEST_DB_TLS=offered does the same but takes plain sessions too (for benchmarks).
# FERROX_TEST_DB_DURABLE=1 starts the server with the settings of a production server instead of
# the fast test ones: every commit flushed to disk (innodb_flush_log_at_trx_commit=1), doublewrite
# on, a 2 GB buffer pool and a 512 MB redo log (for benchmarks).
set -euo pipefail

action=${1:-}
state_dir=${2:-}
if [[ -z "$action" || -z "$state_dir" ]]; then
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
fi

# shellcheck source=lib/test-servers.sh
source "$(dirname "$0")/lib/test-servers.sh"

# A CA, a server certificate for "localhost" and a client certificate, all made for this run.
make_certificates() {
  local dir="$state_dir/tls"
  mkdir -p "$dir"
  (
    cd "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=MysqlFerrox Test CA" \
      -keyout ca.key -out ca.pem
    openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=MysqlFerrox Other CA" \
      -keyout other-ca.key -out other-ca.pem
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr
    printf 'subjectAltName=DNS:localhost\n' >server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
      -extfile server.ext -out server.pem
    openssl req -newkey rsa:2048 -nodes -subj "/CN=x509user" -keyout client.key -out client.csr
    openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
      -out client.pem
    chmod 600 ./*.key
  ) >"$state_dir/tls.log" 2>&1 || {
    echo "test-mariadb: making the test certificates failed:" >&2
    cat "$state_dir/tls.log" >&2
    exit 1
  }
}

server_pid() { [[ -f "$state_dir/mariadb.pid" ]] && cat "$state_dir/mariadb.pid"; }

stop_server() {
  stop_pid_of_file "$state_dir/mariadb.pid"
  if [[ -f "$state_dir/socket.dir" ]]; then rm -rf "$(cat "$state_dir/socket.dir")"; fi
  rm -rf "$state_dir"
}

launch_server() {
  rm -f "$state_dir/mariadb.pid"
  local settings=()
  if [[ -n "${FERROX_TEST_DB_ZONE:-}" ]]; then settings+=("--default-time-zone=$FERROX_TEST_DB_ZONE"); fi
  if [[ -n "${FERROX_TEST_DB_SQL_MODE:-}" ]]; then settings+=("--sql-mode=$FERROX_TEST_DB_SQL_MODE"); fi
  if [[ -n "${FERROX_TEST_DB_LOCK_WAIT:-}" ]]; then
    settings+=("--innodb-lock-wait-timeout=$FERROX_TEST_DB_LOCK_WAIT")
  fi
  if [[ "${FERROX_TEST_DB_TLS:-0}" != "0" ]]; then
    settings+=("--ssl-ca=$state_dir/tls/ca.pem" "--ssl-cert=$state_dir/tls/server.pem"
      "--ssl-key=$state_dir/tls/server.key")
  fi
  if [[ "${FERROX_TEST_DB_TLS:-0}" == "1" ]]; then settings+=("--require-secure-transport=ON"); fi
  local durability=(--innodb-buffer-pool-size=256M --innodb-log-file-size=256M
    --innodb-flush-log-at-trx-commit=2)
  if [[ "${FERROX_TEST_DB_DURABLE:-0}" == "1" ]]; then
    durability=(--innodb-buffer-pool-size=2G --innodb-log-file-size=512M
      --innodb-flush-log-at-trx-commit=1 --innodb-doublewrite=ON)
  fi
  mariadbd --no-defaults --datadir="$state_dir/data" --tmpdir="$state_dir/tmp" \
    --socket="$socket" --port="$port" --bind-address=127.0.0.1 --skip-name-resolve \
    --pid-file="$state_dir/mariadb.pid" --log-error="$state_dir/error.log" --user="$user" \
    "${durability[@]}" \
    --max-allowed-packet="${FERROX_TEST_DB_MAX_PACKET:-256M}" --max-connections=500 --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_general_ci "${settings[@]}" >/dev/null 2>&1 &
  server_process=$!
}

# Waits while the server process lives: a loaded machine (a parallel build, a second server
# creating its log files) can take well over ten seconds. Fails at once when it has died.
wait_for_server() {
  for _ in $(seq 1 1800); do
    if mariadb-admin --no-defaults --socket="$socket" -uroot ping >/dev/null 2>&1; then return 0; fi
    kill -0 "$server_process" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

start_server() {
  if [[ -f "$state_dir/mariadb.env" ]] && kill -0 "$(server_pid)" 2>/dev/null; then
    echo "test-mariadb: already running ($state_dir)"
    return 0
  fi
  rm -rf "$state_dir"
  mkdir -p "$state_dir/data" "$state_dir/tmp"
  state_dir=$(cd "$state_dir" && pwd)
  local user socket port password
  user=$(id -un)
  socket="$state_dir/mariadb.sock"
  # A Unix socket path holds at most 107 bytes; a deep checkout puts it in a short folder.
  if [[ ${#socket} -gt 100 ]]; then
    socket="$(mktemp -d /tmp/ferrox-db.XXXXXX)/mariadb.sock"
    dirname "$socket" >"$state_dir/socket.dir"
  fi
  password="ferrox-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  if [[ "${FERROX_TEST_DB_TLS:-0}" != "0" ]]; then make_certificates; fi
  port=${FERROX_TEST_DB_PORT:-33306}
  while port_is_busy "$port"; do port=$((port + 1)); done

  # The bootstrap has been seen to fail once when another one ran beside it; a clean second try
  # passes, so it gets three before the start is given up.
  local try
  for try in 1 2 3; do
    rm -rf "$state_dir/data" && mkdir -p "$state_dir/data"
    if mariadb-install-db --no-defaults --datadir="$state_dir/data" --user="$user" \
      --auth-root-authentication-method=normal --skip-test-db >"$state_dir/install.log" 2>&1; then
      break
    fi
    if [[ $try -eq 3 ]]; then
      echo "test-mariadb: mariadb-install-db failed in $state_dir:" >&2
      head -40 "$state_dir/install.log" >&2
      exit 1
    fi
    sleep 1
  done

  # A port can be taken between the probe and the bind (another server starting beside this
  # one), so a server that dies naming its port is started again on the next one.
  local attempt
  for attempt in 1 2 3 4 5; do
    launch_server
    if wait_for_server; then break; fi
    if [[ $attempt -lt 5 ]] && grep -q "Bind on TCP/IP port" "$state_dir/error.log" 2>/dev/null; then
      port=$((port + 1))
      while port_is_busy "$port"; do port=$((port + 1)); done
      continue
    fi
    echo "test-mariadb: server did not start; see $state_dir/error.log" >&2
    tail -30 "$state_dir/error.log" >&2 || true
    stop_pid_of_file "$state_dir/mariadb.pid"
    exit 1
  done

  mariadb --no-defaults --socket="$socket" -uroot <<SQL
CREATE USER IF NOT EXISTS 'root'@'127.0.0.1';
ALTER USER 'root'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;
ALTER USER 'root'@'localhost' IDENTIFIED BY '$password';
DELETE FROM mysql.global_priv WHERE User = '' OR (User = 'root' AND Host NOT IN ('localhost', '127.0.0.1'));
FLUSH PRIVILEGES;
SQL
  if [[ "${FERROX_TEST_DB_TLS:-0}" != "0" ]]; then
    mariadb --no-defaults --socket="$socket" -uroot -p"$password" <<SQL
CREATE USER 'x509user'@'127.0.0.1' IDENTIFIED BY '$password' REQUIRE X509;
GRANT ALL PRIVILEGES ON *.* TO 'x509user'@'127.0.0.1';
SQL
  fi

  cat >"$state_dir/mariadb.env" <<ENV
FERROX_TEST_DB_HOST=127.0.0.1
FERROX_TEST_DB_PORT=$port
FERROX_TEST_DB_SOCKET=$socket
FERROX_TEST_DB_USER=root
FERROX_TEST_DB_PASSWORD=$password
ENV
  if [[ "${FERROX_TEST_DB_TLS:-0}" != "0" ]]; then
    cat >>"$state_dir/mariadb.env" <<ENV
FERROX_TEST_DB_TLS_CA=$state_dir/tls/ca.pem
FERROX_TEST_DB_TLS_CERT=$state_dir/tls/client.pem
FERROX_TEST_DB_TLS_KEY=$state_dir/tls/client.key
FERROX_TEST_DB_TLS_OTHER_CA=$state_dir/tls/other-ca.pem
ENV
  fi
  echo "test-mariadb: running on 127.0.0.1:$port (state in $state_dir)"
}

case "$action" in
  start) start_server ;;
  stop) stop_server ;;
  *) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
