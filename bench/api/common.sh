# shellcheck shell=bash
# Sourced by the core API route benchmarks: a local core API on a free port with its own data
# directory (stopped and removed on exit), and wrk figures.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
server="$build/talvero-core-dev"
work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

staff() { "$server" staff --data-dir "$work/data" "$@"; }

start_server() {
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  "$server" serve --port "$port" --data-dir "$work/data" >"$work/server.log" 2>&1 &
  server_pid=$!
  api="http://127.0.0.1:$port/api/v1"
  for _ in $(seq 200); do curl -fs "$api/health" >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "the local core API did not start" >&2
  return 1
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
  out=$(wrk -t2 -c16 -d"${DURATION:-10}s" --latency "$@")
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
