#!/bin/bash
# GET /catalog/library?search=… on 5,000 generated patterns, wrk at 16 connections, beside the
# whole library and /health in the same run. Usage: bench/api/library-search.sh BUILD_DIR
# shellcheck source=bench/api/common.sh
source "$(dirname "$0")/common.sh"

staff grow-catalog 5000 >/dev/null
start_server

echo "| Route, 5,043 patterns (16 connections) | answers | req/s | p50 | p99 |"
echo "|---|---|---|---|---|"
for route in "/health" "/catalog/library?search=TV-GC-0000" "/catalog/library?search=%E6%9C%A8%E7%BA%B9%20000" "/catalog/library?search=no-such-pattern" "/catalog/library"; do
  n=$(curl -fs "$api$route" | python3 -c 'import json,sys; print(len(json.load(sys.stdin).get("items", [])) or "–")')
  read -r rps p50 p99 <<<"$(measure "$api$route")"
  echo "| GET $route | $n | $rps | $p50 | $p99 |"
done
