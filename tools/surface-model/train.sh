#!/usr/bin/env bash
# Trains the visual search's surface network again and writes it where the engine links it from
# (devserver/recognition/model/surface.onnx). About an hour and a half on this project's machines.
#   tools/surface-model/train.sh [BUILD_DIR]
# Training photographs come from two Debian packages that the evaluation never uses (see
# extract.py), generated surfaces from the texture generator with seeds of their own. The dev
# split of the evaluation is exported only to print how the network does as it learns.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
here=tools/surface-model
python=/usr/bin/python3  # Debian's, which has the packages below
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

packages=(python3-torch python3-onnx python3-opencv python3-pil ufoai-textures nexuiz-textures
  gimp-data openarena-081-textures)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake --build "$build" -j2 --target talvero-surface-textures talvero-recognition-eval >/dev/null
python3 bench/recognition/extract_textures.py "$work/evaluation"
"$python" $here/extract.py "$work/photographs" "$work/evaluation"
mkdir -p "$work/generated"
"$build/talvero-surface-textures" "$work/generated" 3000 0
"$python" $here/views.py "$work/views.npy" 20 "$work/photographs" "$work/generated"
TALVERO_EVAL_EXPORT="$work/export" "$build/talvero-recognition-eval" "$work/evaluation" \
  "$work/out" --fill 1000 --splits dev --no-peer >/dev/null
"$python" $here/train.py "$work/views.npy" "$work/surface.pt" "$work/export/dev"
"$python" $here/export.py "$work/surface.pt" devserver/recognition/model/surface.onnx
echo "surface network written to devserver/recognition/model/surface.onnx"
