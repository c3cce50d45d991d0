#!/usr/bin/env bash
# Desktop frame benchmark: plays each given benchmark scene (bench/scenes/NAME.scn, or a path to a
# scenario) in the game's window under Xvfb, drawing every frame with the GPU waited for, and prints
# the median and 99th-percentile frame time (game logic and drawing), the time to the first frame,
# the peak memory, the draw calls and triangles per frame, and the texels drawn into the shadow map
# per frame (on average, and the most in one frame; an older binary leaves them out).
#
#   bench/desktop_frames.sh [--bin PATH] [--size WxH] [--phases] [--startup] [--overdraw] [--aa on|off] [--render-scale S] [SCENE...]
#   (default: every scene, 1280x720, anti-aliasing as the game's setting)
#
# --phases also waits for the GPU after the 3D view and gives its median share (the wait itself costs),
#   and the calling thread's processor time in it: our drawing code and the GL driver's work on that
#   thread (vertex shading, clipping, triangle setup and binning), the rest being the driver's
#   drawing threads. The triangles are also given by where they came from (an older binary: not).
# --startup also prints where the first frame's time and memory went: each start-up step's time since
#   the start with the peak memory then (the game's own memory and that of mapped files apart).
# --overdraw also counts the samples the 3D view shades each frame (a query per frame, waited for):
#   the opaque meshes' and the rest's, per frame and per pixel of the view (an older binary: leave it out).
# --aa passes the game's anti-aliasing switch (an older binary without it: leave it out).
# --render-scale S (0.5 to 1) draws the 3D view at that share of the window's resolution (the interface at full resolution).
# --cores LIST runs the game on those cores only (taskset) with as many llvmpipe threads; two runs
#   started at once on disjoint lists (e.g. 2-7 and 8-13) compare two binaries under the same load:
#   bench/desktop_frames.sh --cores 2-7 --bin OLD school1_drive & bench/desktop_frames.sh --cores 8-13 school1_drive
#
# The 3D view is drawn by whatever OpenGL the X server offers: Mesa's llvmpipe under Xvfb.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$here/../build/release/stopline"
size=1280x720
phases=""
overdraw=""
startup=""
aa=()
scale=()
cores=""
scenes=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        --bin) bin="$2"; shift 2 ;;
        --size) size="$2"; shift 2 ;;
        --phases) phases=--phases; shift ;;
        --startup) startup=1; shift ;;
        --overdraw) overdraw=--overdraw; shift ;;
        --aa) aa=(--aa "$2"); shift 2 ;;
        --render-scale) scale=(--render-scale "$2"); shift 2 ;;
        --cores) cores="$2"; shift 2 ;;
        *) scenes+=("$1"); shift ;;
    esac
done
if [[ ${#scenes[@]} -eq 0 ]]; then
    for f in "$here"/scenes/*.scn; do scenes+=("$(basename "$f" .scn)"); done
fi
command -v xvfb-run >/dev/null || { echo "desktop_frames: xvfb-run is missing (Debian package xvfb)" >&2; exit 2; }
pin=()
if [[ -n "$cores" ]]; then
    count=0
    IFS=, read -ra parts <<<"$cores"
    for p in "${parts[@]}"; do
        if [[ "$p" == *-* ]]; then count=$((count + ${p#*-} - ${p%-*} + 1)); else count=$((count + 1)); fi
    done
    pin=(env LP_NUM_THREADS="$count" taskset -c "$cores")
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
echo "load: $(uptime | sed 's/.*load average/load average/')"
printf '%-18s %s\n' scene result
for s in "${scenes[@]}"; do
    file="$s"
    [[ -f "$file" ]] || file="$here/scenes/$s.scn"
    out="$(${pin[@]+"${pin[@]}"} xvfb-run -a -s "-screen 0 ${size}x24" "$bin" --screenshot "$tmp/last.png" --script "$file" --size "$size" \
        --stats $phases $overdraw ${aa[@]+"${aa[@]}"} ${scale[@]+"${scale[@]}"} --data "$tmp/data-$(basename "$file" .scn)" 2>&1 || true)"
    line="$(grep -m1 'median frame' <<<"$out" || true)"
    if [[ -z "$line" ]]; then
        printf '%-18s %s\n' "$(basename "$file" .scn)" "no frames: $(tail -n 3 <<<"$out" | tr '\n' ' ')"
    else
        printf '%-18s %s\n' "$(basename "$file" .scn)" "${line#stopline: }"
    fi
    if [[ -n "$startup" ]]; then
        up="$(grep -m1 'start-up:' <<<"$out" || true)"
        [[ -n "$up" ]] && printf '%-18s %s\n' "" "${up#stopline: }"
    fi
    split="$(grep -m1 'triangles per frame:' <<<"$out" || true)"
    [[ -n "$split" ]] && printf '%-18s %s\n' "" "${split#stopline: }"
    if [[ -n "$overdraw" ]]; then
        od="$(grep -m1 'shaded samples' <<<"$out" || true)"
        [[ -n "$od" ]] && printf '%-18s %s\n' "" "${od#stopline: }"
    fi
    grep -q '^PASS' <<<"$out" || printf '%-18s %s\n' "" "(the drive did not pass: $(grep -m1 '^FAIL' <<<"$out" || echo '?'))"
done
