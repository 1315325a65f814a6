#!/bin/sh
# Starts the local development core API on http://127.0.0.1:4000/api/v1, building it first
# when build/talvero-core-dev is missing. Data lives under $XDG_DATA_HOME/talvero-core-dev.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ ! -x build/talvero-core-dev ]; then
  cmake -S . -B build
  cmake --build build --target talvero-core-dev
fi
exec build/talvero-core-dev serve "$@"
