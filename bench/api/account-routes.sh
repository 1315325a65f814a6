#!/bin/bash
# The account's paged routes on a big account (2,000 orders, 5,000 notifications, 300 quotes)
# against the same routes on a demo account, wrk at 16 connections in the same run.
# Usage: bench/api/account-routes.sh BUILD_DIR
# shellcheck source=bench/api/common.sh
source "$(dirname "$0")/common.sh"

staff big-account 13900000002 --pin 1234 >/dev/null
staff demo 13900000003 --pin 1234 >/dev/null
start_server
big=$(login 13900000002 1234)
demo=$(login 13900000003 1234)

# Items in an answer (the overview has none).
items() {
  curl -fs -H "Authorization: Bearer $1" "$api$2" |
    python3 -c 'import json,sys; print(len(json.load(sys.stdin).get("items", [])) or "–")'
}

echo "| Route (16 connections) | big: items | big: req/s | big: p50 | big: p99 | demo: items | demo: req/s | demo: p99 | p99 big / demo |"
echo "|---|---|---|---|---|---|---|---|---|"
for route in "/me/overview?summary=true" "/orders?limit=50" "/me/notifications?limit=50" "/quotes/mine?limit=50"; do
  read -r brps bp50 bp99 <<<"$(measure -H "Authorization: Bearer $big" "$api$route")"
  read -r drps _ dp99 <<<"$(measure -H "Authorization: Bearer $demo" "$api$route")"
  ratio=$(python3 -c "print(f'{$(to_ms "$bp99") / $(to_ms "$dp99"):.2f}')")
  echo "| GET $route | $(items "$big" "$route") | $brps | $bp50 | $bp99 | $(items "$demo" "$route") | $drps | $dp99 | $ratio |"
done
