#!/usr/bin/env bash
# make test: sets the machine up, builds everything, runs every suite and ends with one line
# "N passed, N failed" over all of them. Exit status 0 only when nothing failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
tools/setup.sh || exit 1

jobs=$(nproc)
# Fresh builds compile the sources a few to a file: the heavy headers (JSON, Beast, GoogleTest,
# OpenCV) are read once per batch instead of once per source.
unity="-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8"
reports=$root/build/test-reports
rm -rf "$reports"
mkdir -p "$reports"
checks=$reports/checks.status
record() { echo "$1 $2" >>"$checks"; }  # passed|failed, name

section() { printf '\n== %s (%d s in)\n' "$1" "$SECONDS"; }

section "build (release: host, interface, local core API, tests)"
if cmake -S . -B build $unity -DCMAKE_BUILD_TYPE=Release -DTALVERO_WITH_HOST=ON -DTALVERO_WITH_DEVSERVER=ON >/dev/null && cmake --build build -j"$jobs"; then
  record passed build
else
  record failed build
fi

section "build (C++ tests under AddressSanitizer + UndefinedBehaviorSanitizer)"
if cmake -S . -B build-sanitize $unity -DCMAKE_BUILD_TYPE=Debug -DTALVERO_SANITIZE=ON \
  -DTALVERO_WITH_HOST=OFF -DTALVERO_WITH_DEVSERVER=ON >/dev/null && cmake --build build-sanitize -j"$jobs"; then
  record passed sanitizer-build
  section "C++ tests (sanitizers)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize -j"$jobs" --output-on-failure \
    --output-junit "$reports/cpp-sanitize.xml" | tail -n 3
else
  record failed sanitizer-build
fi

if grep -q "passed build" "$checks"; then
  section "C++ tests"
  ctest --test-dir build -j"$jobs" --output-on-failure --output-junit "$reports/cpp.xml" | tail -n 3
fi

section "static checks"
for check in "eslint:npx --no-install eslint ." "typescript:npx --no-install tsc --noEmit -p ." \
  "prettier:npx --no-install prettier --check --log-level warn ." \
  "clang-format:git ls-files -z -- '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run --Werror"; do
  name=${check%%:*}
  if bash -c "${check#*:}"; then record passed "$name"; else record failed "$name"; fi
done
cat "$checks"

section "interface unit tests"
npx --no-install vitest run --reporter=default --reporter=json --outputFile="$reports/units.json"

section "end-to-end tests (host window under Xvfb, browser against the local core API)"
if grep -q "passed build" "$checks"; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 1 50); do [[ -s "$display_file" ]] && break; sleep 0.1; done
  DISPLAY=":$(head -n1 "$display_file")" PLAYWRIGHT_JSON_OUTPUT_NAME="$reports/e2e.json" \
    npx --no-install playwright test --reporter=list,json
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -f "$display_file"
fi

section "summary"
node tools/test-summary.mjs "C++=$reports/cpp.xml" "C++ sanitizers=$reports/cpp-sanitize.xml" \
  "static checks=$checks" "interface units=$reports/units.json" "end to end=$reports/e2e.json"
