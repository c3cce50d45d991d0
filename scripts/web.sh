#!/usr/bin/env bash
# Builds the browser game and serves it on 127.0.0.1 (port 8080, or $PORT), printing the address.
# Open it in a browser; on a phone, add it to the home screen to play it offline.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
exec python3 scripts/web_serve.py build/web/site "${PORT:-8080}"
