#!/usr/bin/env bash
# Visual search accuracy and speed: the engine and the peer on the same rendered photos.
#   bench/recognition/run.sh [BUILD_DIR]            dev, report and unseen splits, 1,000 indexed
#   bench/recognition/run.sh [BUILD_DIR] --scale N  N generated patterns through the server's
#                                                   own commands (grow-catalog, index, search)
# The evaluation set is regenerated from the installed texture packages every time (fixed
# seeds); setup.sh --bench installs them.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The targets are for a two-core machine: on a larger one the engine, the peer and the server
# are held to two CPUs (OpenCV sizes its thread pool by the affinity), or their figures would
# depend on the machine more than on the code.
pin=()
if (($(nproc) > 2)) && command -v taskset >/dev/null; then pin=(taskset -c 0,1); fi

if [[ "${1:-}" == "--scale" ]]; then
  cmake --build "$build" -j2 --target talvero-core-dev >/dev/null
  echo "| indexed | grow-catalog | index build per pattern | peak memory | index memory | whole p50 / p95 | top-1 |"
  echo "|---|---|---|---|---|---|---|"
  "${pin[@]}" python3 bench/recognition/scale.py "$build/talvero-core-dev" "$work/data" "${2:?count}"
  exit 0
fi

cmake --build "$build" -j2 --target talvero-recognition-eval >/dev/null
python3 bench/recognition/extract_textures.py "$work/textures"
python3 bench/recognition/extract_unseen.py "$work/unseen"
# Generated patterns fill the catalogue up to 1,000 indexed pictures.
"${pin[@]}" "$build/talvero-recognition-eval" "$work/textures" "$work/out" --fill 1000 \
  --unseen "$work/unseen" --splits dev,report,unseen "${@}"
