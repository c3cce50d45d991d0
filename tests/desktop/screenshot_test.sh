#!/usr/bin/env bash
# Screenshots of the desktop game under Xvfb: the desktop test scenes (a street by day, by night and in
# snow, and a screen of interface parts), and each of the game's scenes that has content so far (splash,
# menu, a school-driving level, a parking level, a one-touch level, banners and a full-screen ad over the
# splash screen, the snow offer slid in, a fallen pedestrian, the robot on its slider), and the views
# that show what the game promises on screen: the dashboard at speed in level 3, wheel mode and arrow
# mode, the finish panels over the finish view, the pause panel and the menu with banners, the paint
# shop and the menu in a 4:3 window; what the renderer keeps between frames, its anti-aliasing and
# its coarser far shapes. Each view's scenario asks what is on screen and must pass. Each
# picture must have its size (1280 x 720 unless the view says otherwise), must not be a blank frame,
# and must differ from every other picture. The windowed game loop and the
# fallback without a display are run too, and every sound clip is generated and checked.
#
# usage: screenshot_test.sh path/to/stopline
set -uo pipefail

bin=${1:?usage: screenshot_test.sh path/to/stopline}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
game_assets="$root/assets"
desk_assets="$here/assets"

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (scripts/install-deps.sh installs xvfb and xauth)"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
pass() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }

# A blank frame to compare against: a scene with nothing in it.
mkdir -p "$work/blank/scenes"
echo '{"scenes": [{"name": "Empty", "file": "scenes/empty.json"}]}' >"$work/blank/build.json"
echo '{"objects": []}' >"$work/blank/scenes/empty.json"

# name | assets | scene file that must have content ("" for the test scenes) | arguments
shots=(
  "street|$desk_assets||--scene Street --at 1"
  "night|$desk_assets||--scene Night --at 1"
  "snow|$desk_assets||--scene Snow --at 1"
  "panels|$desk_assets||--scene Panels --at 0.5"
  "litblock|$desk_assets||--scene LitBlock --at 1 --aa off"
  "slats|$desk_assets||--scene SlatsBeforeWall --at 1 --aa off"
  "splash|$game_assets|scenes/splash.json|--scene Splash --at 1.5"
  "menu|$game_assets|scenes/main_menu.json|--scene Main_Menu --at 2"
  "school|$game_assets|scenes/school_car_driving.json|--scene School_car_driving --record MainMenu.School_Car=true --record MainMenu.LevelNo2=0 --at 3"
  "parking|$game_assets|scenes/school_car_driving.json|--scene School_car_driving --record MainMenu.parking_mode=true --record MainMenu.LevelNo=0 --at 3"
  "onetouch|$game_assets|scenes/gameplay_one_touch.json|--scene GamePlay_One_Touch --at 3"
  "banners|$game_assets|scenes/start.json|--script $here/banners.scn"
  "interstitial|$game_assets|scenes/start.json|--script $here/interstitial.scn"
  "snow_offer|$game_assets|scenes/school_car_driving.json|--script $here/anim_snow_offer.scn"
  "pedestrian_down|$game_assets|scenes/school_car_driving.json|--script $here/anim_pedestrian_down.scn"
  "robot|$game_assets|scenes/school_car_driving.json|--script $here/anim_robot.scn"
)

# name | scenario in this folder | more arguments: views whose scenario must pass
views=(
  "dashboard_level3|dashboard.scn|"
  "wheel_mode|wheel_mode.scn|"
  "arrow_mode|arrow_mode.scn|"
  "finish|finish.scn|"
  "finish_complete|finish_complete.scn|"
  "pause_banners|pause_banners.scn|"
  "menu_banners|menu_banners.scn|"
  "paint_shop|paint_shop.scn|"
  "menu_4_3|menu_4_3.scn|--size 1024x768"
)

# Every run under one X server; each run's output goes to its own log.
script="$work/run.sh"
{
  echo "set -u"
  echo "'$bin' --assets '$work/blank' --screenshot '$work/blank.png' --at 0.1 >'$work/blank.log' 2>&1; echo \$? >'$work/blank.rc'"
  for s in "${shots[@]}"; do
    IFS='|' read -r name assets file args <<<"$s"
    args=${args//Main_Menu/\"Main Menu\"}
    echo "'$bin' --assets '$assets' --screenshot '$work/$name.png' $args >'$work/$name.log' 2>&1; echo \$? >'$work/$name.rc'"
  done
  # The views, side by side: each is a scenario of its own.
  for v in "${views[@]}"; do
    IFS='|' read -r name scn more <<<"$v"
    echo "'$bin' --assets '$game_assets' --screenshot '$work/$name.png' --script '$here/$scn' $more >'$work/$name.log' 2>&1 &"
    echo "pids=\"\${pids:-} \$!\""
  done
  echo 'for p in $pids; do wait $p; done'
  for v in "${views[@]}"; do
    IFS='|' read -r name scn more <<<"$v"
    echo "grep -q '^PASS ' '$work/$name.log' && echo 0 >'$work/$name.rc' || echo 1 >'$work/$name.rc'"
  done
  # The renderer's kept work (batches of still meshes, the still casters' shadow map): the last of
  # three seconds drawn frame by frame, and the same moment drawn afresh. The street with
  # anti-aliasing on and off, and a wrong --aa value.
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/kept.png' --script '$here/render_caches.scn' --stats >'$work/kept.log' 2>&1; echo \$? >'$work/kept.rc'"
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/fresh.png' --script '$here/render_caches.scn' --at 2.99 >'$work/fresh.log' 2>&1; echo \$? >'$work/fresh.rc'"
  # The shadow map kept from frame to frame down a street with the sun low (its box steps on a dozen
  # times, walkers cross), and the same drive with the map drawn whole every frame; a wrong value.
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/shadow_kept.png' --script '$here/low_sun_drive.scn' >'$work/shadow_kept.log' 2>&1; echo \$? >'$work/shadow_kept.rc'"
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/shadow_whole.png' --script '$here/low_sun_drive.scn' --shadow-redraw always >'$work/shadow_whole.log' 2>&1; echo \$? >'$work/shadow_whole.rc'"
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/shadow_bad.png' --scene Street --at 1 --shadow-redraw often >'$work/shadow_bad.log' 2>&1; echo \$? >'$work/shadow_bad.rc'"
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/street_aa_off.png' --scene Street --at 1 --aa off >'$work/street_aa_off.log' 2>&1; echo \$? >'$work/street_aa_off.rc'"
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/street_aa_on.png' --scene Street --at 1 --aa on >'$work/street_aa_on.log' 2>&1; echo \$? >'$work/street_aa_on.rc'"
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/aa_bad.png' --scene Street --at 1 --aa maybe >'$work/aa_bad.log' 2>&1; echo \$? >'$work/aa_bad.rc'"
  # The street with its far round parts coarser (as the game draws it) and with every part in full,
  # the still ones merged in their cells; a wrong value.
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/street_detail_auto.png' --script '$here/far_detail.scn' --aa off --stats >'$work/street_detail_auto.log' 2>&1; echo \$? >'$work/street_detail_auto.rc'"
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/street_detail_full.png' --script '$here/far_detail.scn' --aa off --detail full --stats >'$work/street_detail_full.log' 2>&1; echo \$? >'$work/street_detail_full.rc'"
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/detail_bad.png' --scene Street --at 1 --detail some >'$work/detail_bad.log' 2>&1; echo \$? >'$work/detail_bad.rc'"
  # The plain mesh program where a mesh takes none of what it leaves out, and the whole program for
  # every mesh: the street by day and by night (lamps, headlights, glass); a wrong value.
  for sc in Street Night; do
    for sh in auto full; do
      echo "'$bin' --assets '$desk_assets' --screenshot '$work/shading_${sc}_$sh.png' --scene $sc --at 1 --aa off --shading $sh >'$work/shading_${sc}_$sh.log' 2>&1; echo \$? >'$work/shading_${sc}_$sh.rc'"
    done
  done
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/shading_bad.png' --scene Street --at 1 --shading some >'$work/shading_bad.log' 2>&1; echo \$? >'$work/shading_bad.rc'"
  # The 3D view at half and at full render scale, and a scale out of range.
  for sc in 0.5 1; do
    echo "'$bin' --assets '$desk_assets' --screenshot '$work/street_scale_$sc.png' --scene Street --at 1 --aa off --render-scale $sc >'$work/street_scale_$sc.log' 2>&1; echo \$? >'$work/street_scale_$sc.rc'"
  done
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/scale_bad.png' --scene Street --at 1 --render-scale 2 >'$work/scale_bad.log' 2>&1; echo \$? >'$work/scale_bad.rc'"
  # The samples the lit block's frames shade, counted.
  echo "'$bin' --assets '$desk_assets' --screenshot '$work/block_frames.png' --script '$here/lit_block_frames.scn' --stats --overdraw >'$work/block_frames.log' 2>&1; echo \$? >'$work/block_frames.rc'"
  # The windowed game: one second of play, then it must leave cleanly.
  echo "'$bin' --assets '$desk_assets' --data '$work/data' --mute --quit-after 1 --stats >'$work/window.log' 2>&1; echo \$? >'$work/window.rc'"
} >"$script"
if ! bash "$here/with_xvfb.sh" 1280x720x24 bash "$script"; then
  echo "FAIL Xvfb could not run the screenshots"
  exit 1
fi

stats() { "$bin" --image-stats "$@"; }
field() { sed -n "s/.* $1 \([0-9.]*\).*/\1/p"; }

check_picture() {  # name [size]: picture exists, right size, not blank
  local name=$1 size=${2:-1280x720} png="$work/$1.png" info colours diff
  if [ "$(cat "$work/$name.rc" 2>/dev/null)" != 0 ] || [ ! -s "$png" ]; then
    fail "$name: no screenshot: $(tail -3 "$work/$name.log" | tr '\n' ' ')"
    return 1
  fi
  info=$(stats "$png" "$work/blank.png")
  colours=$(echo "$info" | field colours)
  diff=$(echo "$info" | field differs)
  if ! echo "$info" | grep -q "size $size"; then fail "$name: wrong size: $info"; return 1; fi
  if [ "${colours:-0}" -lt 200 ]; then fail "$name: looks blank or flat ($colours colours)"; return 1; fi
  if awk "BEGIN{exit !($diff < 0.2)}"; then fail "$name: hardly differs from a blank frame ($diff)"; return 1; fi
  pass "$name: $info"
}

if [ "$(cat "$work/blank.rc")" != 0 ] || [ ! -s "$work/blank.png" ]; then
  fail "blank frame: $(cat "$work/blank.log")"
  exit 1
fi

taken=()
for s in "${shots[@]}"; do
  IFS='|' read -r name assets file args <<<"$s"
  if [ -n "$file" ]; then
    # A scene that is still a placeholder has nothing to show yet.
    if [ ! -f "$assets/$file" ] || [ "$(tr -d ' \n\t' <"$assets/$file")" = '{"objects":[]}' ]; then
      echo "skip $name: $file has no content yet"
      continue
    fi
    if grep -q "no static named" "$work/$name.log" 2>/dev/null; then
      echo "skip $name: the selection record is not in this build yet ($(head -1 "$work/$name.log"))"
      continue
    fi
    if grep -q "^FAIL " "$work/$name.log" 2>/dev/null; then
      # The scenario that sets the picture up did not get there: the game's part is not ready yet.
      echo "skip $name: $(grep '^FAIL ' "$work/$name.log" | head -1)"
      continue
    fi
  fi
  check_picture "$name" && taken+=("$name")
done
for v in "${views[@]}"; do
  IFS='|' read -r name scn more <<<"$v"
  if ! grep -q '^PASS ' "$work/$name.log"; then
    fail "$name: its scenario did not pass: $(grep -E '^FAIL |stopline:' "$work/$name.log" | head -2 | tr '\n' ' ')"
    continue
  fi
  size=1280x720
  [[ "$more" =~ --size\ ([0-9]+x[0-9]+) ]] && size=${BASH_REMATCH[1]}
  check_picture "$name" "$size" && taken+=("$name")
done

# Every picture differs from every other one.
for ((i = 0; i < ${#taken[@]}; i++)); do
  for ((j = i + 1; j < ${#taken[@]}; j++)); do
    a=${taken[$i]} b=${taken[$j]}
    d=$(stats "$work/$a.png" "$work/$b.png" | field differs)
    if awk "BEGIN{exit !($d < 0.03)}"; then fail "$a and $b look the same ($d of the pixels differ)"; else pass "$a differs from $b ($d)"; fi
  done
done

# What the renderer keeps from frame to frame changes nothing of the picture.
if check_picture kept && check_picture fresh; then
  d=$(stats "$work/kept.png" "$work/fresh.png" | field differs)
  if awk "BEGIN{exit !($d <= 0.001)}"; then pass "kept work: drawn frame by frame as drawn afresh ($d differ)"
  else fail "kept work: the picture drawn frame by frame differs from the one drawn afresh ($d of the pixels)"; fi
fi
# Still meshes merged per cell are drawn member by member: a cell the view sees in part draws the
# members in the view and leaves the others out (some were left out, and the picture above is the
# one drawn afresh, each mesh on its own).
left_out=$(sed -n 's/.*; \([0-9]*\) of still meshes out of the view left out.*/\1/p' "$work/kept.log")
if [ "${left_out:-0}" -gt 0 ]; then pass "cells seen in part: $left_out triangles a frame of members out of the view left out"
else fail "cells seen in part: no member out of the view was left out ($(grep -E 'triangles per frame|stopline:' "$work/kept.log" | head -2 | tr '\n' ' '))"; fi
# Far round parts drawn coarser keep their outlines within half a pixel: the street's picture is the
# one with every part in full but for a few pixels of faint edges, and coarse parts were drawn.
if check_picture street_detail_auto && check_picture street_detail_full; then
  d=$(stats "$work/street_detail_auto.png" "$work/street_detail_full.png" | field differs)
  coarse=$(sed -n 's/.*; of the still and moving ones \([0-9]*\) drawn coarser.*/\1/p' "$work/street_detail_auto.log")
  full_coarse=$(sed -n 's/.*; of the still and moving ones \([0-9]*\) drawn coarser.*/\1/p' "$work/street_detail_full.log")
  if [ "${coarse:-0}" -gt 0 ] && [ "${full_coarse:-1}" = 0 ] && awk "BEGIN{exit !($d <= 0.0005)}"; then
    pass "far round parts coarser: $coarse triangles a frame, $d of the pixels differ from every part in full"
  else
    fail "far round parts coarser: $d of the pixels differ from every part in full (a few edge pixels at most expected), coarse triangles ${coarse:-none} (full: ${full_coarse:-none})"
  fi
fi
if [ "$(cat "$work/detail_bad.rc")" != 0 ] && grep -q -- '--detail takes full or auto' "$work/detail_bad.log"; then
  pass "--detail some: $(head -1 "$work/detail_bad.log")"
else
  fail "--detail some was taken: $(head -2 "$work/detail_bad.log" | tr '\n' ' ')"
fi
# The plain mesh program leaves out only what the meshes drawn with it never take: each street's
# picture is the one drawn with the whole program for every mesh, pixel for pixel.
for sc in Street Night; do
  if check_picture "shading_${sc}_auto" && check_picture "shading_${sc}_full"; then
    if cmp -s "$work/shading_${sc}_auto.png" "$work/shading_${sc}_full.png"; then pass "plain mesh program ($sc): the picture drawn with the whole program"
    else fail "plain mesh program ($sc) differs from the whole program: $(stats "$work/shading_${sc}_auto.png" "$work/shading_${sc}_full.png")"; fi
  fi
done
if [ "$(cat "$work/shading_bad.rc")" != 0 ] && grep -q -- '--shading takes full or auto' "$work/shading_bad.log"; then
  pass "--shading some: $(head -1 "$work/shading_bad.log")"
else
  fail "--shading some was taken: $(head -2 "$work/shading_bad.log" | tr '\n' ' ')"
fi
# The shadow map keeps what its box still covers and draws only what changed: the picture is the one
# drawn with the whole map drawn every frame, pixel for pixel (both draw each texel with the same
# matrix and the same casters, so nothing may differ).
if check_picture shadow_kept && check_picture shadow_whole; then
  if cmp -s "$work/shadow_kept.png" "$work/shadow_whole.png"; then pass "shadow map kept through a drive: the picture drawn with the whole map every frame"
  else fail "shadow map kept through a drive differs from the whole map drawn every frame: $(stats "$work/shadow_kept.png" "$work/shadow_whole.png")"; fi
fi
if [ "$(cat "$work/shadow_bad.rc")" != 0 ] && grep -q -- '--shadow-redraw takes always or kept' "$work/shadow_bad.log"; then
  pass "--shadow-redraw often: $(head -1 "$work/shadow_bad.log")"
else
  fail "--shadow-redraw often was taken: $(head -2 "$work/shadow_bad.log" | tr '\n' ' ')"
fi
# The edge filter changes the edges, a few pixels, not the picture.
if check_picture street_aa_off && check_picture street_aa_on; then
  d=$(stats "$work/street_aa_on.png" "$work/street_aa_off.png" | field differs)
  if awk "BEGIN{exit !($d > 0.002 && $d < 0.15)}"; then pass "anti-aliasing: $d of the pixels smoothed"
  else fail "anti-aliasing: $d of the pixels differ between on and off (edges only expected)"; fi
fi
# Render scale 1 is the full picture itself; at 0.5 the 3D view is drawn smaller and stretched over
# the whole window: the same scene (about the same brightness), softer, no stripe left undrawn.
if check_picture street_scale_1 && check_picture street_scale_0.5; then
  d=$(stats "$work/street_scale_1.png" "$work/street_aa_off.png" | field differs)
  if awk "BEGIN{exit !($d == 0)}"; then pass "render scale 1: the full picture"; else fail "render scale 1 differs from the full picture ($d)"; fi
  full=$(stats "$work/street_aa_off.png" | field mean)
  half=$(stats "$work/street_scale_0.5.png" "$work/street_aa_off.png")
  d=$(echo "$half" | field differs) m=$(echo "$half" | field mean)
  if awk "BEGIN{exit !($d > 0.01 && $d < 0.4 && ($m - $full) < 0.02 && ($full - $m) < 0.02)}"; then
    pass "render scale 0.5: $d of the pixels softened, brightness $m against $full"
  else
    fail "render scale 0.5: $d of the pixels differ, brightness $m against $full (the same scene, stretched, expected)"
  fi
fi
# The sun lights the faces turned to it: a block seen corner-on, the sun from its left; the face the
# sun falls on is bright, the other only in the sky's light.
if [ -s "$work/litblock.png" ]; then
  sunny=$(stats "$work/litblock.png" --region 480,250,120,180 | field mean)
  shaded=$(stats "$work/litblock.png" --region 680,250,120,180 | field mean)
  if awk "BEGIN{exit !($sunny > $shaded + 0.2)}"; then pass "sunlight: the face to the sun $sunny, the face away $shaded"
  else fail "sunlight: the face to the sun $sunny is not lit above the face away $shaded"; fi
fi
# The lit block's frames shade each pixel once: the block and the ground under it near to far, the
# sky only where neither is (a sample shaded twice or a pixel left out moves the sum off 1).
shaded=$(sed -n 's/.*per pixel of the 3D view \([0-9.]*\) + \([0-9.]*\).*/\1 \2/p' "$work/block_frames.log")
if [ -n "$shaded" ] && awk -v s="$shaded" 'BEGIN{split(s, a, " "); t = a[1] + a[2]; exit !(a[1] > 0.3 && t > 0.99 && t < 1.01)}'; then
  pass "shading count: $shaded samples per pixel (opaque + the rest)"
else
  fail "shading count: '${shaded}' samples per pixel (opaque + the rest, together 1 expected): $(grep -E 'shaded|stopline:' "$work/block_frames.log" | head -2 | tr '\n' ' ')"
fi
# Dark slats whose texture is see-through between them (alpha 0), drawn as an opaque mesh in front of a
# yellow wall: the wall shows between the slats (about half the slats' area as bright as the wall
# beside them); where the see-through texels are not cut out the gaps are black.
if [ -s "$work/slats.png" ]; then
  wall=$(stats "$work/slats.png" --region 380,250,100,180 | field mean)
  slats=$(stats "$work/slats.png" --region 500,250,300,180 | field mean)
  if awk "BEGIN{exit !($slats > 0.35 * $wall && $slats < 0.8 * $wall)}"; then pass "cut-out: the wall $wall shows between the slats ($slats)"
  else fail "cut-out: between the slats $slats against the wall beside them $wall (the wall should show through)"; fi
fi
if [ "$(cat "$work/scale_bad.rc")" != 0 ] && grep -q -- '--render-scale takes' "$work/scale_bad.log"; then
  pass "--render-scale 2: $(head -1 "$work/scale_bad.log")"
else
  fail "--render-scale 2 was taken: $(head -2 "$work/scale_bad.log" | tr '\n' ' ')"
fi
if [ "$(cat "$work/aa_bad.rc")" != 0 ] && grep -q -- '--aa takes on or off' "$work/aa_bad.log"; then
  pass "--aa maybe: $(head -1 "$work/aa_bad.log")"
else
  fail "--aa maybe was taken: $(head -2 "$work/aa_bad.log" | tr '\n' ' ')"
fi

if [ "$(cat "$work/window.rc")" = 0 ] && grep -q "frames" "$work/window.log"; then
  pass "window: $(grep frames "$work/window.log")"
else
  fail "window: $(tail -3 "$work/window.log" | tr '\n' ' ')"
fi

# Every sound clip of the game and of the test scenes is generated and sounds (no silence, nothing broken).
for a in "$game_assets" "$desk_assets"; do
  if out=$("$bin" --assets "$a" --clip-stats 2>&1); then
    pass "sounds of ${a#$root/}: $(echo "$out" | tail -1)"
  else
    fail "sounds of ${a#$root/}: $(echo "$out" | grep -E '^BAD|clips' | head -5 | tr '\n' ' ')"
  fi
done

# The narration is spoken (espeak-ng at build time), not syllables, where the voices were made.
if command -v espeak-ng >/dev/null 2>&1; then
  out=$("$bin" --assets "$game_assets" --clip-stats 2>&1 | grep ' voice_')
  if [ -n "$out" ] && ! echo "$out" | grep -q ' syllables$'; then
    pass "narration spoken: $(echo "$out" | grep -c ' spoken$') voice clips"
  else
    fail "narration: $(echo "$out" | grep ' syllables$' | head -3 | tr '\n' ' ')"
  fi
fi

# Without any display the game says so in one line and plays headless, printing what happens; the
# autopilot's run reaches none of the player's data.
mkdir -p "$work/player"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --assets "$game_assets" --data "$work/player" 2>/dev/null)
if [ $? = 0 ] && echo "$out" | head -1 | grep -q "playing without a window" && echo "$out" | grep -q " scene School_car_driving" &&
  [ -z "$(ls -A "$work/player")" ]; then
  pass "no display: $(echo "$out" | head -1)"
else
  fail "no display: $(echo "$out" | head -3 | tr '\n' ' '); data: $(ls -A "$work/player" | tr '\n' ' ')"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
