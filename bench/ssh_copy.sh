#!/bin/bash
# The command-line copy direct, through the program's own SSH tunnels (both sides), and through
# OpenSSH's `ssh -L` forwarding, on the same servers in the same run.
#
#   bench/ssh_copy.sh [ROWS]          (default 100000)
#   FERROX_BENCH_ROUNDS=n             rounds of the three copies; the median of each counts (5)
#   FERROX_BENCH_PROGRAM=path         the program to time (default: the Release build)
#   FERROX_BENCH_DELAY_MS=ms          slow-link mode: the database server and the sshd are put
#                                     ms away (each way) behind bench/lib/latency_relay.py
#
# Starts its own throwaway MariaDB server and sshd (both on 127.0.0.1), generates a seeded table
# of ROWS mixed-type rows and copies it with a "TableToTable" session four ways:
#   direct        both logon sections name the database server;
#   tunnel        both logon sections go through the program's SSH tunnel (UseSSH=1);
#   ssh-l         both logon sections name the local end of one `ssh -N -L` forwarding, started
#                 once before the rounds (its handshake is not timed);
#   ssh-l+start   the same through a forwarding started for each copy, as a batch file would,
#                 timed from its start (the program's tunnel pays its handshake the same way).
# Each copy is checked (row count) and timed; it prints wall and CPU seconds (user + system of
# the program, from /usr/bin/time) of each and the ratios tunnel / direct, and the key exchange,
# cipher and MAC the program's libssh and OpenSSH's ssh negotiated with the sshd.
# In slow-link mode the copies reach the servers as if over a link of that delay: "direct" goes
# through a relay to the database server, the program's tunnel and `ssh -L` through a relay to
# the sshd (which reaches the database on loopback, as a server next to its database does). The
# relay delays every chunk in each direction and does not limit bandwidth; it stands in for
# `tc netem`, which kernels without sch_netem lack.
# Targets: on loopback the tunnel's time <= 1.3 x direct; over the slow link <= 1.2 x direct and
# no slower than ssh -L; the program's CPU through the tunnel <= 2 x direct.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-100000}
rounds=${FERROX_BENCH_ROUNDS:-5}
delay_ms=${FERROX_BENCH_DELAY_MS:-0}

./scripts/install-deps.sh >/dev/null
if [[ -z "${FERROX_BENCH_PROGRAM:-}" ]]; then
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERROX_SANITIZE=OFF \
    -DFERROX_BUILD_TESTS=OFF >/dev/null
  cmake --build build-release --target mysqlferrox >/dev/null
  program="$(pwd)/build-release/src/mysqlferrox"
else
  program=$FERROX_BENCH_PROGRAM
fi

work=$(mktemp -d /tmp/ferrox-bench-ssh-XXXXXX)
forward_pid="" fresh_pid=""
relay_pids=()
cleanup() {
  for pid in "$forward_pid" "$fresh_pid"; do
    if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; fi
  done
  for pid in "${relay_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  ./scripts/test-sshd.sh stop "$work/sshd" >/dev/null 2>&1 || true
  ./scripts/test-mariadb.sh stop "$work/mariadb" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
FERROX_TEST_DB_PORT=${FERROX_BENCH_DB_PORT:-34406} ./scripts/test-mariadb.sh start "$work/mariadb" >/dev/null
# DEBUG1: the sshd logs the key exchange and cipher of each connection, the program's too.
FERROX_TEST_SSH_LOG_LEVEL=DEBUG1 FERROX_TEST_SSH_PORT=${FERROX_BENCH_SSH_PORT:-22420} \
  ./scripts/test-sshd.sh start "$work/sshd" >/dev/null
# shellcheck disable=SC1091
. "$work/mariadb/mariadb.env"
# shellcheck disable=SC1091
. "$work/sshd/sshd.env"
# shellcheck source=lib/bench.sh
. bench/lib/bench.sh
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The ports the copies are pointed at: the servers' own, or in slow-link mode a relay's in front
# of each (the database as the sshd sees it stays on loopback).
db_port=$FERROX_TEST_DB_PORT
ssh_port=$FERROX_TEST_SSH_PORT
# Starts a relay from a free port to $1 with the delay; sets relay_port.
start_relay() {
  relay_port=$(($1 + 2000))
  while ! port_free "$relay_port"; do relay_port=$((relay_port + 1)); done
  python3 bench/lib/latency_relay.py "$relay_port" "$1" "$delay_ms" "$work/relay-$1.ready" &
  relay_pids+=($!)
  for _ in $(seq 1 100); do
    [[ -f "$work/relay-$1.ready" ]] && return 0
    sleep 0.1
  done
  echo "the latency relay to port $1 did not start" >&2
  exit 1
}
if [[ "$delay_ms" != 0 ]]; then
  start_relay "$FERROX_TEST_DB_PORT"
  db_port=$relay_port
  start_relay "$FERROX_TEST_SSH_PORT"
  ssh_port=$relay_port
  echo "slow link: $delay_ms ms each way (database via port $db_port, sshd via port $ssh_port)"
fi

# The program's home trusts the sshd's key, as a user's OpenSSH would.
mkdir -p "$work/home/.ssh"
read -r key_type key_base64 _ <"$FERROX_TEST_SSH_HOST_KEY"
for port in $(printf '%s\n' "$FERROX_TEST_SSH_PORT" "$ssh_port" | sort -u); do
  echo "[$FERROX_TEST_SSH_HOST]:$port $key_type $key_base64" >>"$work/home/.ssh/known_hosts"
done

echo "generating $rows rows ..."
generate_bench_table "$rows"

# Writes a session file; $1 the file, $2 the database port, $3 1 for the program's tunnel.
write_session() {
  {
    printf '[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n'
    printf 'SourceSchema=bench_src\nSourceTable=t\nDestSchema=bench_dst\nDestTable=t\nLoadType=0\n\n'
    for side in SourceDB:bench_src TargetDB:bench_dst; do
      printf '[%s]\nServer=127.0.0.1\nPort=%s\nUsername=%s\nPassword=%s\nPasswordEncrypted=0\nDatabase=%s\n' \
        "${side%%:*}" "$2" "$FERROX_TEST_DB_USER" "$FERROX_TEST_DB_PASSWORD" "${side#*:}"
      if [[ "$3" == 1 ]]; then
        printf 'UseSSH=1\nSSHHost=%s\nSSHPort=%s\nSSHUserName=%s\nSSHPassword=%s\nSSHPasswordEncrypted=0\n' \
          "$FERROX_TEST_SSH_HOST" "$ssh_port" "$FERROX_TEST_SSH_USER" \
          "$FERROX_TEST_SSH_PASSWORD"
      fi
      printf '\n'
    done
  } >"$1"
}

# OpenSSH's forwarding of a local port to the database, logged on with the same password.
printf '#!/bin/sh\necho "%s"\n' "$FERROX_TEST_SSH_PASSWORD" >"$work/askpass"
chmod 700 "$work/askpass"
# free_port FROM: the first port from FROM on that nothing listens on.
free_port() {
  local port=$1
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}
# start_forward PORT LOG: starts `ssh -N -L PORT:database` and waits until PORT takes
# connections; sets started_pid.
start_forward() {
  SSH_ASKPASS="$work/askpass" SSH_ASKPASS_REQUIRE=force DISPLAY=none setsid ssh -N -v \
    -E "$2" \
    -o UserKnownHostsFile="$work/home/.ssh/known_hosts" -o StrictHostKeyChecking=yes \
    -o ExitOnForwardFailure=yes -o PubkeyAuthentication=no -p "$ssh_port" \
    -L "127.0.0.1:$1:127.0.0.1:$FERROX_TEST_DB_PORT" \
    "$FERROX_TEST_SSH_USER@$FERROX_TEST_SSH_HOST" </dev/null &
  started_pid=$!
  for _ in $(seq 1 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return
    sleep 0.01
  done
}
forward_port=$(free_port $((FERROX_TEST_DB_PORT + 1000)))
start_forward "$forward_port" "$work/ssh-l.log"
forward_pid=$started_pid
# A second port for the forwarding started anew for each copy ("ssh-L+start").
fresh_port=$(free_port $((forward_port + 1)))

write_session "$work/direct.uld" "$db_port" 0
write_session "$work/tunnel.uld" "$FERROX_TEST_DB_PORT" 1
write_session "$work/ssh-l.uld" "$forward_port" 0
write_session "$work/ssh-l+start.uld" "$fresh_port" 0

# Runs one copy into an empty table; sets seconds and cpu (user + system of the program).
run_copy() {
  sql -e "DROP TABLE IF EXISTS bench_dst.t; CREATE TABLE bench_dst.t LIKE bench_src.t"
  local start status=0
  start=$(now)
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" /usr/bin/time -f '%U %S' \
    -o "$work/time.txt" "$program" "session=$1" "logfile=$work/copy.log" || status=$?
  seconds=$(calc "$(now) - $start")
  read -r user system <"$work/time.txt"
  cpu=$(calc "$user + $system")
  arrived=$(sql -e "SELECT COUNT(*) FROM bench_dst.t")
  if [[ $status -ne 0 || "$arrived" != "$rows" ]]; then
    echo "copy $1 failed (exit $status, $arrived of $rows rows); its log:" >&2
    cat "$work/copy.log" >&2
    exit 1
  fi
}

declare -A times cpus
for round in $(seq 1 "$rounds"); do
  line="round $round:"
  for way in direct tunnel ssh-l ssh-l+start; do
    if [[ "$way" == ssh-l+start ]]; then
      # As a batch file would: the forwarding started for this copy, its start timed too.
      started=$(now)
      start_forward "$fresh_port" "$work/ssh-l-fresh.log"
      fresh_pid=$started_pid
      startup=$(calc "$(now) - $started")
      run_copy "$work/$way.uld"
      seconds=$(calc "$seconds + $startup")
      kill "$fresh_pid" 2>/dev/null || true
      wait "$fresh_pid" 2>/dev/null || true
      fresh_pid=""
    else
      run_copy "$work/$way.uld"
    fi
    times[$way]+="$seconds "
    cpus[$way]+="$cpu "
    line+=$(printf ' %s %.2f s (cpu %.2f s),' "$way" "$seconds" "$cpu")
  done
  echo "${line%,}"
done

printf 'median of %d rounds, %d rows, %s:\n' "$rounds" "$rows" \
  "$([[ "$delay_ms" == 0 ]] && echo loopback || echo "$delay_ms ms each way")"
for way in direct tunnel ssh-l ssh-l+start; do
  # shellcheck disable=SC2086
  t=$(median ${times[$way]})
  # shellcheck disable=SC2086
  c=$(median ${cpus[$way]})
  printf '  %-11s %6.2f s = %7.0f rows/s   program cpu %5.2f s\n' "$way" "$t" "$(calc "$rows / $t")" "$c"
  name=${way//-/_}
  declare "t_${name//+/_}=$t" "c_${name//+/_}=$c"
done
printf 'tunnel / direct: time %.2f (target <= %s), cpu %.2f (target <= 2.0)\n' \
  "$(calc "$t_tunnel / $t_direct")" "$([[ "$delay_ms" == 0 ]] && echo 1.3 || echo 1.2)" \
  "$(calc "$c_tunnel / $c_direct")"
printf 'ssh -L / direct: time %.2f;  tunnel / ssh -L: time %.2f;  tunnel / ssh -L with its start: time %.2f\n' \
  "$(calc "$t_ssh_l / $t_direct")" "$(calc "$t_tunnel / $t_ssh_l")" "$(calc "$t_tunnel / $t_ssh_l_start")"
# The sshd's log of the first connection from libssh (the program's tunnel).
libssh_kex=$(awk '/remote software version libssh/ { on = 1 }
  on && /kex: (algorithm|client->server cipher)/ { sub(/.*kex: /, ""); sub(/ \[preauth\]/, ""); printf "%s  ", $0; n++ }
  n == 2 { exit }' "$work/sshd/sshd.log" 2>/dev/null || true)
echo "program's tunnel (libssh $(pkg-config --modversion libssh 2>/dev/null || echo '?')): ${libssh_kex:-not found in the sshd log}"
echo "ssh -L (OpenSSH): $(grep -m2 -E 'kex: algorithm|kex: server->client cipher' "$work/ssh-l.log" | sed 's/^debug1: //' | tr '\n' ' ')"
