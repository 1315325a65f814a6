#!/usr/bin/env bash
# Prepares a Debian 12 machine: installs the apt packages the project needs when they are
# missing, then the interface's npm packages from the lockfile. Safe to run again.
# Also fetches the visual search's pretrained model into the model hub's cache (tools/model/).
#   tools/setup.sh          packages to build, run and test
#   tools/setup.sh --bench  also the benchmark peers (wrk, nginx, hyperfine)
#   tools/setup.sh --fuzz   also clang and libFuzzer (make fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  g++ make cmake pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev zlib1g-dev libx11-dev
  libboost-dev nlohmann-json3-dev libsodium-dev libsqlite3-dev libturbojpeg0-dev
  libpng-dev libwebp-dev libgtest-dev libgmock-dev libbenchmark-dev clang-format
  # the recognition engine: features, geometry and the vector index; the vector index's
  # matrix products run on OpenBLAS instead of the reference BLAS, which made an index build
  # nearly twice as long and an auto search slower. Its pthread build, because searches
  # multiply on several threads at once and the serial build has no locking (some products
  # come out wrong); the engine keeps it on the calling threads.
  libopencv-dev libfaiss-dev libopenblas0-pthread
  # the pretrained image embedding runs on libtorch; its model is fetched by the hub's client,
  # in a virtual environment made from Debian's Python
  libtorch-dev python3-venv
  # the window under test, and the browser of the interface tests
  xvfb xauth fonts-noto-cjk webkit2gtk-driver libgl1-mesa-dri x11-utils xdotool imagemagick
  dbus-daemon
  chromium
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(wrk nginx-light hyperfine valgrind curl python3
    # real surface photographs for the visual search evaluation; ufoai-textures gives the
    # unseen split's, from another source than the other two
    gimp-data openarena-081-textures ufoai-textures)
fi
if [[ "${1:-}" == "--fuzz" ]]; then
  # clang's libFuzzer; libomp because FAISS asks for OpenMP, which clang takes from it
  packages+=(clang libfuzzer-14-dev libomp-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
    "${missing[@]}" >/dev/null
fi

if ! command -v node >/dev/null; then
  echo "setup: Node.js 20.19 or newer is required (node was not found)" >&2
  exit 1
fi
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "setup: Node.js 20.19 or newer is required (found $(node --version))" >&2
  exit 1
fi
# npm ci only when the lockfile changed since the last install.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund --loglevel=error
fi

tools/model/fetch.sh >/dev/null
