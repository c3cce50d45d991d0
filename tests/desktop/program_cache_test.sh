#!/usr/bin/env bash
# Linked shader programs kept between runs: a first run compiles them and stores them, a second one
# draws from the stored ones the very picture the first drew, and a stored program spoilt on disk is
# compiled again (the same picture) and stored anew.
#
# usage: program_cache_test.sh STOPLINE
set -uo pipefail
bin=${1:?usage: program_cache_test.sh STOPLINE}
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (scripts/install-deps.sh installs xvfb and xauth)"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
programs="$work/cache/stopline/programs"
fail() { echo "FAIL: $*"; exit 1; }
shot() {
  XDG_CACHE_HOME="$work/cache" bash "$here/with_xvfb.sh" 1280x720x24 "$bin" --assets "$here/assets" --data "$work/data" \
    --screenshot "$work/$1.png" --scene Street --at 1 --aa off >"$work/$1.log" 2>&1 || fail "$1: $(tail -3 "$work/$1.log")"
}

shot compiled
stored=("$programs"/*.bin)
[ -f "${stored[0]}" ] || fail "no program was stored in $programs"
[ "${#stored[@]}" -ge 2 ] || fail "only ${#stored[@]} program stored (the mesh and interface programs at least)"
shot loaded
cmp -s "$work/compiled.png" "$work/loaded.png" || fail "the picture drawn with the stored programs differs from the compiled ones'"

# Every stored program spoilt past its header: the driver refuses them, and they are made again.
for f in "${stored[@]}"; do
  cp "$f" "$f.good"
  size=$(stat -c %s "$f")
  printf 'spoilt!' | dd of="$f" bs=1 seek=$((size - 7)) conv=notrunc status=none
done
shot spoilt
cmp -s "$work/compiled.png" "$work/spoilt.png" || fail "the picture after spoilt programs differs from the compiled ones'"
for f in "${stored[@]}"; do
  ! tail -c 7 "$f" | grep -qa 'spoilt!' || fail "$(basename "$f") was not stored again after the driver refused it"
done
echo "PASS: ${#stored[@]} programs stored, drawn from and made again when spoilt"
