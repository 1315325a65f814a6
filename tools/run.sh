#!/usr/bin/env bash
# Opens the client against the local core API: starts the API when nothing answers on port
# 4000 yet, and stops it again when the client window closes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

answers() { timeout 1 bash -c '</dev/tcp/127.0.0.1/4000' 2>/dev/null; }

api_pid=""
stop_api() { if [[ -n "$api_pid" ]]; then kill "$api_pid" 2>/dev/null || true; wait "$api_pid" 2>/dev/null || true; fi; }
trap stop_api EXIT

if ! answers; then
  echo "run: starting the local core API on http://127.0.0.1:4000/api/v1"
  "$build/talvero-core-dev" serve &
  api_pid=$!
  for _ in $(seq 1 100); do
    answers && break
    kill -0 "$api_pid" 2>/dev/null || { echo "run: the local core API did not start" >&2; exit 1; }
    sleep 0.1
  done
fi
"$build/talvero-public"
