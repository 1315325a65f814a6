#!/usr/bin/env bash
# make bench: every benchmark, each reporting ratios against a floor or a peer measured in the
# same run. The figures are recorded in docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

if timeout 1 bash -c '</dev/tcp/127.0.0.1/4000' 2>/dev/null; then
  echo "bench: port 4000 is in use; stop the local core API first" >&2
  exit 1
fi

cmake --build "$build" -j"$(nproc)" --target talvero-public-bench talvero-asset-bench \
  talvero-base64-bench

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 1 50); do [[ -s "$display_file" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$display_file")"

printf '\n== host: start-up, memory, binary size, asset answers\n'
node bench/host/run.mjs "$build"

printf '\n== interface translator\n'
node bench/translator/run.mjs

printf '\n== local core API\n'
devserver/bench/run.sh "$build"

printf '\n== local core API: Base64 of an 8 MiB body, ours against libsodium\n'
taskset -c 0 "$build/talvero-base64-bench" --benchmark_min_time=1

printf '\n== local core API: library search on 5,044 and 20,044 patterns\n'
bench/api/library-search.sh "$build"

printf '\n== local core API: account routes, big account against demo account\n'
bench/api/account-routes.sh "$build"

printf '\n== visual search (engine and peer, dev and report splits)\n'
bench/recognition/run.sh "$build"

printf '\n== interface: pattern library grid with 5,000 patterns (Chromium)\n'
node bench/interface/library.mjs "$build"

printf '\n== interface: service chat (Chromium)\n'
node bench/interface/chat.mjs "$build"

printf '\n== interface: visual search, client share of a 6 MiB photo (Chromium)\n'
node bench/interface/recognition.mjs "$build"
