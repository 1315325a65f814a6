#!/usr/bin/env bash
# Fetches the visual search's model (default facebook/dinov2-small) into the model hub's cache in
# the user's home, through the hub's own client in a virtual environment of the project's own
# (.venv, made from Debian's Python), never the machine's Python packages.
#   tools/model/fetch.sh [MODEL_ID]
set -euo pipefail
cd "$(dirname "$0")/../.."
venv=.venv
if [[ ! -x $venv/bin/python || tools/model/requirements.txt -nt $venv/.installed ]]; then
  echo >&2 "fetch-model: preparing the Python environment in $venv"
  /usr/bin/python3 -m venv "$venv"
  "$venv/bin/pip" install --quiet --disable-pip-version-check -r tools/model/requirements.txt
  touch "$venv/.installed"
fi
echo >&2 "fetch-model: ${1:-facebook/dinov2-small} (about 90 MB the first time)"
"$venv/bin/python" tools/model/fetch.py "$@"
