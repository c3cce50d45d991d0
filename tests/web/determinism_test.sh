#!/usr/bin/env bash
# The browser build plays the same game as the desktop build: with the same seed, every scenario's
# trace and the autopilot's table of every level are byte for byte the same from the native program
# and from the WebAssembly one under Node. Only the wall-clock speed in the autopilot's summary line
# may differ. A damaged preference file is set aside alike too.
#
# usage: determinism_test.sh path/to/native/stopline path/to/web/stopline.js
set -uo pipefail
native=${1:?usage: determinism_test.sh NATIVE_STOPLINE WEB_STOPLINE_JS}
web=${2:?usage: determinism_test.sh NATIVE_STOPLINE WEB_STOPLINE_JS}
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -f "$web" ]; then
  echo "FAIL: $web is missing: build the browser build first (cmake --preset web && cmake --build --preset web)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$root"
passed=0
failed=0

compare() {  # name, then the arguments of both runs
  local name=$1
  shift
  "$native" "$@" 2>&1 | sed -E 's/ in [0-9.]+ s \([0-9.]+x real time\)//' >"$work/native.txt"
  node "$web" "$@" 2>&1 | sed -E 's/ in [0-9.]+ s \([0-9.]+x real time\)//' >"$work/web.txt"
  if [ ! -s "$work/native.txt" ]; then
    echo "FAIL $name: the native run printed nothing"
    failed=$((failed + 1))
  elif cmp -s "$work/native.txt" "$work/web.txt"; then
    echo "ok   $name ($(wc -l <"$work/native.txt") lines alike)"
    passed=$((passed + 1))
  else
    echo "FAIL $name: the browser build differs from the desktop build"
    diff "$work/native.txt" "$work/web.txt" | head -20
    failed=$((failed + 1))
  fi
}

# Each scenario file starts from fresh data of its own (a shared --data folder would let one file's
# saved progress reach the next at moments the desktop's writer thread chooses).
for seed in 7 4000000000; do
  compare "scenarios-seed-$seed" run tests/scenarios/*.scn --trace --seed "$seed"
done
compare "autoplay-all" autoplay all --seed 11
compare "autoplay-reckless" autoplay school --reckless --seed 3

# A damaged preference file: both builds set it aside with the same one message and carry on (the
# browser build needs WebAssembly exceptions for this, and writes without a thread).
for build in native web; do
  mkdir -p "$work/$build-damaged"
  printf '{"values": {broken' >"$work/$build-damaged/prefs.json"
done
"$native" run tests/scenarios/boot_and_scenes.scn --data "$work/native-damaged" 2>&1 | sed "s|$work/native-damaged|DATA|g" >"$work/native.txt"
node "$web" run tests/scenarios/boot_and_scenes.scn --data "$work/web-damaged" 2>&1 | sed "s|$work/web-damaged|DATA|g" >"$work/web.txt"
if cmp -s "$work/native.txt" "$work/web.txt" && grep -q "is damaged" "$work/web.txt" && [ -f "$work/web-damaged/prefs.json.damaged-1" ]; then
  echo "ok   damaged preference file set aside alike"
  passed=$((passed + 1))
else
  echo "FAIL damaged preference file: the builds differ or the file was not set aside"
  diff "$work/native.txt" "$work/web.txt" | head -10
  failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
