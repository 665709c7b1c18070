# Helpers shared by the scripts that start and stop throwaway test servers (sourced, not run).

# True when something listens on 127.0.0.1 at the port.
port_is_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Ends the process whose PID the file holds (a server the script started), waiting up to ten
# seconds for it to leave before killing it.
stop_pid_of_file() {
  local pid
  [[ -f "$1" ]] || return 0
  pid=$(cat "$1")
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
  fi
  return 0
}
