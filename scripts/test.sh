#!/usr/bin/env bash
# Builds Stopline and runs every test: unit tests and the scenario suite, in the release build and in
# the AddressSanitizer + UndefinedBehaviorSanitizer build; the browser build is made first and tested
# from the release build (the same game under Node, and the page in headless chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

# The browser build first: the release tests compare it with the desktop build and play it in chromium.
echo "== web build"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"

for preset in release sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset "$preset" -j "$jobs" --timeout 900
done
