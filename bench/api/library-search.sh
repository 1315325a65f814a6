#!/bin/bash
# GET /catalog/library?search=… at 5,044 and at 20,044 patterns, wrk at 16 connections, each
# route beside nginx sending the same answer bytes as a file in the same run: identity and as
# the client asks for it (Accept-Encoding: gzip, deflate, br). Also searches that differ on every
# request (no answer made before), and /health. Server and nginx on two CPUs.
# Usage: bench/api/library-search.sh BUILD_DIR
# shellcheck source=bench/api/common.sh
source "$(dirname "$0")/common.sh"

browser="Accept-Encoding: gzip, deflate, br"
# A search for a random code prefix on every request.
cat >"$work/distinct.lua" <<'LUA'
request = function()
  return wrk.format(nil, "/api/v1/catalog/library?search=TV-GC-" .. string.format("%05d", math.random(0, 99999)))
end
LUA

routes=("/catalog/library?search=TV-GC-0000" "/catalog/library?search=%E6%9C%A8%E7%BA%B9%20000"
  "/catalog/library?search=no-such-pattern" "/catalog/library")

table() {
  local patterns=$1 n=0
  echo
  echo "| Route, $patterns patterns (16 connections) | answers | encoding | bytes | core API req/s | p50 | p99 | nginx req/s | nginx p99 | core / nginx |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  read -r rps p50 p99 <<<"$(measure "$api/health")"
  echo "| GET /health | – | – | – | $rps | $p50 | $p99 | – | – | – |"
  for route in "${routes[@]}"; do
    local count
    count=$(curl -fs "$api$route" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["items"]))')
    for encoding in identity br; do
      local header=() file="$work/nginx/html/answer-$n.json"
      n=$((n + 1))
      if [ "$encoding" = br ]; then header=(-H "$browser"); fi
      curl -fs "${header[@]}" "$api$route" >"$file"
      read -r rps p50 p99 <<<"$(measure "${header[@]}" "$api$route")"
      read -r nrps _ np99 <<<"$(measure "$peer/$(basename "$file")")"
      local ratio
      ratio=$(python3 -c "print(f'{$rps / $nrps:.2f}')")
      echo "| GET $route | $count | $encoding | $(stat -c %s "$file") | $rps | $p50 | $p99 | $nrps | $np99 | $ratio |"
    done
  done
  read -r rps p50 p99 <<<"$(measure -H "$browser" -s "$work/distinct.lua" "$api/catalog/library")"
  echo "| GET /catalog/library?search=TV-GC-{random 5 digits}, a new query each time | – | br | – | $rps | $p50 | $p99 | – | – | – |"
}

start_nginx
staff grow-catalog 5000 >/dev/null 2>&1
start_server
table "$(curl -fs "$api/catalog/library" | python3 -c 'import json,sys; print("{:,}".format(len(json.load(sys.stdin)["items"])))')"
stop_server
staff grow-catalog 15000 >/dev/null 2>&1
start_server
table "$(curl -fs "$api/catalog/library" | python3 -c 'import json,sys; print("{:,}".format(len(json.load(sys.stdin)["items"])))')"
