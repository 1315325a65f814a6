#!/usr/bin/env bash
# make fuzz: builds every fuzz target with clang's libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for FUZZ_SECONDS (default 180), FUZZ_JOBS at once
# (default: half the CPUs). Prints per target the executions, the coverage and the crashes.
#   FUZZ_SECONDS=1800 make fuzz            half an hour each
#   fuzz/run.sh base64 connection          only these targets
# What a run learns is kept in build-fuzz/corpus/<target> for the next run; an input that
# crashes is written to build-fuzz/findings/<target>/ and reproduces it when given to the
# target (build-fuzz/fuzz-<target> FILE). Once fixed, it belongs in fuzz/corpus/<target>/,
# which `make test` runs under the sanitizers.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
seconds=${FUZZ_SECONDS:-180}
jobs=${FUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 -DTALVERO_FUZZ=ON \
  -DTALVERO_WITH_HOST=OFF -DTALVERO_WITH_DEVSERVER=ON >/dev/null || exit 1
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(ls fuzz/corpus)
fi
if ! cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz-}" >"$build/build.log" 2>&1; then
  grep -E "error|Error" "$build/build.log" >&2
  exit 1
fi

run_one() {
  local target=$1 work=$build/corpus/$1 findings=$build/findings/$1
  mkdir -p "$work" "$findings"
  # Leaks are looked for once per run instead of after every input: the server targets keep
  # threads and caches whose allocations would make libFuzzer stop the world at each input.
  # The libraries' thread pools stay on the calling thread, as the server keeps them.
  OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 "$build/fuzz-$target" -max_total_time="$seconds" \
    -timeout=60 -detect_leaks=0 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" "fuzz/corpus/$target" >"$build/$target.log" 2>&1
}
export -f run_one
export build seconds
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, ${jobs} at once"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

crashes=0
printf '%-16s %14s %8s %9s %8s\n' target executions exec/s edges crashes
for target in "${targets[@]}"; do
  log=$build/$target.log
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  rate=$((${runs:-0} / seconds))
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  # slow-unit files only note slow inputs; crashes, leaks, timeouts and running out of memory fail
  found=$(find "$build/findings/$target" -type f ! -name 'slow-unit-*' | wc -l)
  crashes=$((crashes + found))
  printf '%-16s %14s %8s %9s %8s\n' "$target" "${runs:-?}" "${rate:-?}" "${cov:-?}" "$found"
done
if ((crashes > 0)); then
  echo "fuzz: $crashes crashing inputs in $build/findings (logs: $build/<target>.log)"
  exit 1
fi
