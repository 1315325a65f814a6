# shellcheck shell=bash
# Sourced by the core API route benchmarks: a local core API on a free port with its own data
# directory (stopped and removed on exit), nginx as a peer serving files, and wrk figures.
# The servers run on SERVER_CPUS and wrk on CLIENT_CPUS (taskset lists; default 2,3 and 4,5),
# so that figures are of two cores whatever the machine has.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
server="$build/talvero-core-dev"
server_cpus=${SERVER_CPUS:-2,3}
client_cpus=${CLIENT_CPUS:-4,5}
work=$(mktemp -d)
chmod 755 "$work"  # nginx workers may run as another user
server_pid=
nginx_pid=
cleanup() {
  for pid in $server_pid $nginx_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Seeding spreads over the same CPUs, not over the whole machine.
staff() { taskset -c "$server_cpus,$client_cpus" "$server" staff --data-dir "$work/data" "$@"; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_for() {
  for _ in $(seq 200); do curl -fs "$1" >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "$1 did not answer" >&2
  return 1
}

start_server() {
  local port
  port=$(free_port)
  taskset -c "$server_cpus" "$server" serve --port "$port" --data-dir "$work/data" >"$work/server.log" 2>&1 &
  server_pid=$!
  api="http://127.0.0.1:$port/api/v1"
  wait_for "$api/health"
}

stop_server() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=
}

# nginx with two workers on the servers' CPUs, serving the files of $work/nginx/html at $peer.
start_nginx() {
  local port
  port=$(free_port)
  mkdir -p "$work/nginx/html" "$work/nginx/tmp"
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/tmp;
  proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp;
  uwsgi_temp_path $work/nginx/tmp;
  scgi_temp_path $work/nginx/tmp;
  server { listen 127.0.0.1:$port; root $work/nginx/html; default_type application/json; }
}
CONF
  touch "$work/nginx/html/ready"
  taskset -c "$server_cpus" nginx -c "$work/nginx/nginx.conf" -g 'daemon off;' &
  nginx_pid=$!
  peer="http://127.0.0.1:$port"
  wait_for "$peer/ready"
}

# A session token of an existing customer.
login() {
  curl -fs -X POST "$api/auth/login" -d "{\"phone\":\"$1\",\"pin\":\"$2\"}" |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])'
}

# wrk, 2 threads, 16 connections, 10 s: prints "requests/s p50 p99"; the rest of the arguments
# go to wrk (a token with -H).
measure() {
  local out
  out=$(taskset -c "$client_cpus" wrk -t2 -c16 -d"${DURATION:-10}s" --latency "$@")
  if grep -q "Non-2xx" <<<"$out"; then
    echo "wrk: answers other than 2xx for $*" >&2
    return 1
  fi
  awk '/Requests\/sec/ {rps=$2} $1 == "50%" {p50=$2} $1 == "99%" {p99=$2} END {print rps, p50, p99}' <<<"$out"
}

# A wrk latency ("812.00us", "1.20ms", "1.02s") in milliseconds.
to_ms() {
  python3 -c "import sys; s = sys.argv[1]; print(next(float(s[:-len(u)]) * f for u, f in (('us', 0.001), ('ms', 1), ('s', 1000)) if s.endswith(u)))" "$1"
}
