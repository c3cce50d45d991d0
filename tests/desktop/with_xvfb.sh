#!/usr/bin/env bash
# Runs a command under an X server of its own: Xvfb picks a free display number itself (-displayfd)
# and tells it back, so runs side by side never share one. `xvfb-run -a` picks the number by looking
# for lock files first; two runs starting together may pick the same one, and the loser's command then
# talks to the winner's server, which refuses its authorization (seen as 2 launches in 27 with no window).
#
# usage: with_xvfb.sh "SCREEN" COMMAND...     e.g. with_xvfb.sh 1280x720x24 bash run.sh
set -uo pipefail
screen=${1:?usage: with_xvfb.sh WxHxD COMMAND...}
shift
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
# No listening on TCP; local clients only, with no cookie to mismatch.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if ! [ -s "$dir/display" ]; then
  echo "with_xvfb.sh: Xvfb did not start: $(head -3 "$dir/xvfb.log" | tr '\n' ' ')" >&2
  exit 1
fi
DISPLAY=:$(head -1 "$dir/display") XAUTHORITY=/dev/null "$@"
