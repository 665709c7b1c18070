#!/bin/bash
# Starts or stops a throwaway OpenSSH server for the SSH tunnel tests.
#   test-sshd.sh start STATE_DIR   host keys, sshd_config and logs under STATE_DIR; listens on
#                                  127.0.0.1 only; creates a throwaway account that logs in with a
#                                  random password; writes STATE_DIR/sshd.env (host, port, user,
#                                  password, host public keys (ed25519, rsa), a second ed25519 key
#                                  the server does not use)
#                                  (FERROX_TEST_SSH_LOG_LEVEL: sshd's LogLevel, VERBOSE by default;
#                                  DEBUG1 logs each connection's key exchange and cipher)
#   test-sshd.sh stop STATE_DIR    stops that server (by its PID), removes the account and STATE_DIR
# Needs root (creating the account and reading its password); uses sudo -n otherwise.
set -euo pipefail

action=${1:-}
state_dir=${2:-}
if [[ -z "$action" || -z "$state_dir" ]]; then
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
fi

if [[ $(id -u) -ne 0 ]]; then
  exec sudo -n "$0" "$@"
fi

SSHD=/usr/sbin/sshd

# shellcheck source=lib/test-servers.sh
source "$(dirname "$0")/lib/test-servers.sh"

server_pid() { [[ -f "$state_dir/sshd.pid" ]] && cat "$state_dir/sshd.pid"; }

env_value() {
  [[ -f "$state_dir/sshd.env" ]] && sed -n "s/^$1=//p" "$state_dir/sshd.env"
}

stop_server() {
  local user
  stop_pid_of_file "$state_dir/sshd.pid"
  user=$(env_value FERROX_TEST_SSH_USER || true)
  if [[ -z "$user" && -f "$state_dir/user" ]]; then user=$(cat "$state_dir/user"); fi
  # Only an account this script made (its name carries the prefix) is ever removed.
  if [[ "$user" == fxssh* ]] && id "$user" >/dev/null 2>&1; then
    userdel -f "$user" >/dev/null 2>&1 || true
  fi
  rm -rf "$state_dir"
}

start_server() {
  if [[ -f "$state_dir/sshd.env" ]] && kill -0 "$(server_pid)" 2>/dev/null; then
    echo "test-sshd: already running ($state_dir)"
    return 0
  fi
  if [[ -d "$state_dir" ]]; then stop_server; fi
  mkdir -p "$state_dir/home"
  state_dir=$(cd "$state_dir" && pwd)
  chmod 755 "$state_dir"

  # A name of its own per run, so several build folders can run their tests at the same time.
  local user password
  user="fxssh$(head -c 4 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  password="ssh-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  echo "$user" >"$state_dir/user"
  useradd -M -d "$state_dir/home" -s /bin/sh "$user"
  # Sets a real password hash, so the account is not locked for password logins.
  echo "$user:$password" | chpasswd

  ssh-keygen -q -t ed25519 -N '' -C ferrox-test-host -f "$state_dir/ssh_host_ed25519_key"
  ssh-keygen -q -t rsa -b 2048 -N '' -C ferrox-test-host -f "$state_dir/ssh_host_rsa_key"
  ssh-keygen -q -t ed25519 -N '' -C ferrox-test-other -f "$state_dir/other_ed25519_key"

  # Privilege separation directory of Debian's sshd.
  mkdir -p /run/sshd
  chmod 755 /run/sshd

  local port=${FERROX_TEST_SSH_PORT:-22220} started=0
  for _ in $(seq 1 50); do
    while port_is_busy "$port"; do port=$((port + 1)); done
    cat >"$state_dir/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $state_dir/ssh_host_ed25519_key
HostKey $state_dir/ssh_host_rsa_key
PidFile $state_dir/sshd.pid
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication no
UsePAM no
PermitRootLogin no
PermitEmptyPasswords no
AllowUsers $user
AllowTcpForwarding yes
PermitOpen any
GatewayPorts no
X11Forwarding no
PermitTTY no
PrintMotd no
StrictModes no
UseDNS no
MaxStartups 100:30:200
LogLevel ${FERROX_TEST_SSH_LOG_LEVEL:-VERBOSE}
CONF
    "$SSHD" -t -f "$state_dir/sshd_config"
    rm -f "$state_dir/sshd.pid"
    "$SSHD" -f "$state_dir/sshd_config" -E "$state_dir/sshd.log" || true
    for _ in $(seq 1 50); do
      if [[ -s "$state_dir/sshd.pid" ]] && port_is_busy "$port"; then
        started=1
        break
      fi
      sleep 0.1
    done
    [[ $started -eq 1 ]] && break
    # Another program took the port between the check and the start: try the next one.
    if [[ -s "$state_dir/sshd.pid" ]]; then kill "$(cat "$state_dir/sshd.pid")" 2>/dev/null || true; fi
    port=$((port + 1))
  done
  if [[ $started -ne 1 ]]; then
    echo "test-sshd: sshd did not start; see $state_dir/sshd.log" >&2
    tail -20 "$state_dir/sshd.log" >&2 || true
    exit 1
  fi

  cat >"$state_dir/sshd.env" <<ENV
FERROX_TEST_SSH_HOST=127.0.0.1
FERROX_TEST_SSH_PORT=$port
FERROX_TEST_SSH_USER=$user
FERROX_TEST_SSH_PASSWORD=$password
FERROX_TEST_SSH_HOST_KEY=$state_dir/ssh_host_ed25519_key.pub
FERROX_TEST_SSH_HOST_RSA_KEY=$state_dir/ssh_host_rsa_key.pub
FERROX_TEST_SSH_OTHER_KEY=$state_dir/other_ed25519_key.pub
ENV
  chmod 644 "$state_dir/sshd.env"
  echo "test-sshd: running on 127.0.0.1:$port as $user (state in $state_dir)"
}

case "$action" in
  start) start_server ;;
  stop) stop_server ;;
  *) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
