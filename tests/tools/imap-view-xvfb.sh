#!/usr/bin/env bash
# Drives imap-view in a real window under Xvfb with scripted input (xdotool),
# the way a style author uses it: opens the sample building, selects a shop,
# searches, pans, zooms, switches floor, reloads an edited style table, turns
# and tilts, then opens the IMDF sample import; takes screenshots along the
# way and measures them with imap-view-shot-check. Every step waits for the
# line the viewer prints for it, never for a fixed time.
#
# usage: imap-view-xvfb.sh VIEWER SHOT_CHECK SAMPLE_BLOB IMDF_BLOB STYLE_DIR
set -euo pipefail

viewer=$1
check=$2
sample=$3
imdf=$4
styles=$5

work=$(mktemp -d)
xvfb_pid=""
viewer_pid=""
failed=0

# Any exit other than the last line's counts as a failure, also one that
# set -e causes before fail() is reached: its screenshots and logs are kept.
cleanup() {
  local rc=$?
  if [ -n "$viewer_pid" ] && kill -0 "$viewer_pid" 2>/dev/null; then kill "$viewer_pid"; fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then kill "$xvfb_pid"; fi
  wait 2>/dev/null || true
  if [ "$rc" != 0 ] && [ "$failed" = 0 ]; then
    failed=1
    echo "FAIL: exit $rc at line ${BASH_LINENO[0]:-?} (an unchecked command failed)"
  fi
  if [ "$failed" = 0 ]; then rm -rf "$work"; else echo "imap-view-xvfb: kept $work"; fi
}
trap cleanup EXIT

fail() {
  failed=1
  echo "FAIL: $*"
  for f in "$work"/*.out "$work"/*.err; do
    [ -s "$f" ] && { echo "--- $f"; tail -n 40 "$f"; }
  done
  exit 1
}

pass() { echo "ok: $*"; }

# --- The command line, no display needed -----------------------------------

expect_exit() {
  local want=$1 pattern=$2; shift 2
  local rc=0
  "$viewer" "$@" >"$work/cli.out" 2>&1 || rc=$?
  [ "$rc" = "$want" ] || fail "imap-view $* exited $rc, expected $want"
  grep -q -- "$pattern" "$work/cli.out" || fail "imap-view $* did not say '$pattern'"
  pass "imap-view $* exits $want ($pattern)"
}

expect_exit 0 "usage: imap-view" --help
expect_exit 2 "no BLOB given"
expect_exit 2 "unknown option --fast" --fast "$sample"
expect_exit 2 "needs a floor number" "$sample" --floor x
expect_exit 3 "cannot read $work/missing.imb: No such file" "$work/missing.imb"
expect_exit 3 "error while reading $work" "$work"
expect_exit 3 "cannot read $work/missing.txt" "$sample" --style "$work/missing.txt" "$styles/style.json"
expect_exit 1 "not a building blob" "$styles/style.json"
# No display at all: SDL's window-less fallback drivers must not be taken
# for a window the viewer then waits on forever.
(unset DISPLAY WAYLAND_DISPLAY; SDL_VIDEODRIVER=offscreen timeout 30 "$viewer" "$sample" \
  >"$work/cli.out" 2>&1) && rc=0 || rc=$?
[ "$rc" = 1 ] || fail "imap-view with only the offscreen driver exited $rc, expected 1"
grep -q "no display" "$work/cli.out" || fail "imap-view without a display did not say 'no display'"
pass "imap-view without a display exits 1 (no display)"

# --- A display --------------------------------------------------------------

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start"
  sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(head -n 1 "$work/display")"
# The window goes to this server whatever the environment chose before: a
# Wayland socket or another SDL driver set by the machine would take it
# elsewhere.
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11
# llvmpipe would start a thread per core for every frame.
export LP_NUM_THREADS=2

expect_exit 1 "floor 99 is not in building" "$sample" --floor 99

# --- Following the viewer's lines -------------------------------------------

log=""
seen=0
line=""

# Waits (up to 60 s) for the next line after the ones already read that
# matches the pattern, and leaves it in $line.
expect() {
  local pattern=$1
  for _ in $(seq 1200); do
    local n
    n=$(wc -l <"$log")
    if [ "$n" -gt "$seen" ]; then
      local found
      found=$(tail -n +"$((seen + 1))" "$log" | grep -n -m 1 -E -- "$pattern" || true)
      if [ -n "$found" ]; then
        seen=$((seen + ${found%%:*}))
        line=${found#*:}
        return 0
      fi
    fi
    kill -0 "$viewer_pid" 2>/dev/null || fail "the viewer ended while waiting for '$pattern'"
    sleep 0.05
  done
  fail "no line '$pattern' from the viewer"
}

# The value of key=value in $line (keys stand at the start or after a blank).
field() { value "$1" <<<"$line"; }

window=""
start_viewer() {
  local name=$1; shift
  log="$work/$name.out"
  seen=0
  # The log exists before the viewer starts, so reading it cannot race the
  # shell that opens it for the background viewer.
  : >"$log"
  "$viewer" --size 800x600 --screenshot-dir "$work" "$@" >"$log" 2>"$work/$name.err" &
  viewer_pid=$!
  expect "^ready "
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^imap-view' | head -n 1)
  [ -n "$window" ] || fail "no viewer window"
  timeout 20 xdotool windowfocus --sync "$window" || fail "the viewer window takes no focus"
}

shot() {
  xdotool key s
  expect "^screenshot "
  # "screenshot PATH floor=N settled=..."; the path may hold blanks.
  shot_path=${line#screenshot }
  shot_path=${shot_path% floor=*}
  [ -s "$shot_path" ] || fail "no screenshot file $shot_path"
}

measure() { "$check" "$@"; }
value() { sed -n "s/^\(.* \)\{0,1\}$1=\([^ ]*\).*/\2/p"; }
# awk does the arithmetic the checks need.
holds() { awk "BEGIN { exit !($1) }"; }

stop_viewer() {
  xdotool key q
  expect "^quit"
  local rc=0
  wait "$viewer_pid" || rc=$?
  viewer_pid=""
  [ "$rc" = 0 ] || fail "the viewer exited $rc after q"
}

# --- The sample building ------------------------------------------------------

# The styles are copies, so the test can edit them as an author would.
cp "$styles/typemap.txt" "$styles/style.json" "$work/"
start_viewer sample "$sample" --style "$work/typemap.txt" "$work/style.json"
[ "$(field floor)" = 1 ] || fail "the sample opens on floor $(field floor), not 1: $line"
[ "$(field floors)" = "-1,1,2,3" ] || fail "floors $(field floors): $line"

shot
fresh=$shot_path
stats=$(measure stats "$fresh")
holds "$(value background <<<"$stats") < 0.9 && $(value colours <<<"$stats") > 200" ||
  fail "the first picture looks blank: $stats"
pass "sample floor 1 drawn ($stats)"

# Select: click until a shop is hit; its block takes the style's highlight
# colour (FFCE5C) and the red selection pin appears.
hit_at=""
for point in "130 160" "240 200" "320 330" "130 430" "400 440" "480 330"; do
  read -r x y <<<"$point"
  xdotool mousemove --window "$window" "$x" "$y" click 1
  expect "^hit "
  if grep -q " type=3 " <<<"$line"; then
    hit_at="$x $y"
    break
  fi
done
[ -n "$hit_at" ] || fail "no click hit a shop"
grep -qE '^hit id=[^ ]+ type=3 category=[0-9]+ floor=1 at=[0-9]+,[0-9]+ name=.+' <<<"$line" ||
  fail "hit line not in its format: $line"
pass "click at $hit_at: $line"
shot
selected=$shot_path
read -r x y <<<"$hit_at"
# The shop's icon stands on its centre, where the click landed, and the pin
# above it: the box around them is large enough for the block to show.
box="$((x - 30)) $((y - 30)) 60 60"
# shellcheck disable=SC2086
before=$(measure colour "$fresh" FFCE5C 24 $box | value fraction)
# shellcheck disable=SC2086
after=$(measure colour "$selected" FFCE5C 24 $box | value fraction)
holds "$before < 0.05 && $after > 0.25" ||
  fail "the selected shop does not take the highlight colour ($before before, $after after)"
pins=$(measure colour "$selected" E53935 12 | value count)
holds "$pins > 100" || fail "no selection pin ($pins red pixels)"
pass "selected shop highlighted ($after of the box) with its pin ($pins px)"

# Search: the results on this floor get the blue search pins.
xdotool key slash
expect "^search prompt"
xdotool type --delay 20 coffee
xdotool key Return
expect '^search "coffee" results='
holds "$(field results) >= 1 && $(field on-floor) >= 1" || fail "search found too little: $line"
expect "^result id=[^ ]+ floor=-?[0-9]+ type=[^ ]* category=[^ ]* name=.*[Cc]offee"
shot
blue_before=$(measure colour "$fresh" 1E88E5 10 | value count)
blue_after=$(measure colour "$shot_path" 1E88E5 10 | value count)
holds "$blue_before < 20 && $blue_after > 100" ||
  fail "search results not marked ($blue_before blue pixels before, $blue_after after)"
pass "search marks its results ($blue_after px of search pins)"

xdotool key c
expect "^cleared"
shot
cleared=$(measure diff "$fresh" "$shot_path" | value differ)
holds "$cleared < 0.01" || fail "clearing did not bring the first picture back ($cleared differ)"
pass "selection and search marks cleared"

# Pan: a drag of (+100, +50) moves the map by as much on screen.
xdotool mousemove --window "$window" 400 300 mousedown 1
for step in 1 2 3 4 5; do
  xdotool mousemove --window "$window" $((400 + 20 * step)) $((300 + 10 * step))
done
xdotool mouseup 1
expect "^pan dx=100 dy=50"
shot
panned=$shot_path
moved=$(measure shift "$fresh" "$panned")
holds "$(value dx <<<"$moved") >= 94 && $(value dx <<<"$moved") <= 106 &&
       $(value dy <<<"$moved") >= 44 && $(value dy <<<"$moved") <= 56" ||
  fail "the drag of 100,50 moved the picture by $moved"
pass "pan moved the map by $moved"

# Zoom: two wheel steps up about (300, 280) scale the map about that point.
xdotool mousemove --window "$window" 300 280 click 4
expect "^zoom factor=1.250 at=300,280"
xdotool click 4
expect "^zoom factor=1.250 at=300,280 scale=1.562"
shot
zoomed=$shot_path
# Labels keep their size on screen, so the match is good, not perfect; it
# must beat both no zoom and the same zoom about the window centre.
errors=$(measure zoom "$panned" "$zoomed" 300 280 1.5625)
centred=$(measure zoom "$panned" "$zoomed" 400 300 1.5625 | value zoomed)
holds "$(value zoomed <<<"$errors") < 0.75 * $(value unzoomed <<<"$errors") &&
       $(value zoomed <<<"$errors") < 0.75 * $centred" ||
  fail "the picture is not the last one zoomed about the cursor ($errors, about the centre $centred)"
pass "wheel zoomed about the cursor ($errors, about the centre $centred)"

# Floor switch keeps the camera and shows another floor.
xdotool key Page_Up
expect "^floor 2 labels="
shot
[ "$(field floor)" = 2 ] || fail "screenshot after the switch is of floor $(field floor)"
changed=$(measure diff "$zoomed" "$shot_path" | value differ)
holds "$changed > 0.05" || fail "floor 2 looks like floor 1 ($changed differ)"
pass "PageUp switched to floor 2 ($changed of the picture changed)"
xdotool key b 1
expect "^floor -1 labels="
xdotool key 9
expect "^floor 9 not in building"
xdotool key 1
expect "^floor 1 labels="
last_floor1=""
shot
last_floor1=$shot_path

# Style reload: the author changes the background colour and presses r.
sed -i '/"1902"/s/E9EDF2/2A4D69/g' "$work/style.json"
xdotool key r
expect "^styles reloaded"
shot
corner=$(measure pixel "$shot_path" 2 2 | value rgb)
[ "$corner" = "42,77,105" ] || fail "the edited background shows as $corner, not 42,77,105"
pass "r reloaded the edited style table (background now $corner)"
echo "not a style table" >"$work/style.json"
xdotool key r
expect "^styles not reloaded: "
shot
kept=$(measure pixel "$shot_path" 2 2 | value rgb)
[ "$kept" = "42,77,105" ] || fail "a broken style table changed the picture ($kept)"
pass "a broken style table is refused and the last one kept"

# Right-drag turns and tilts.
xdotool mousemove --window "$window" 400 300 mousedown 3
for step in 1 2 3 4; do
  xdotool mousemove --window "$window" $((400 + 20 * step)) $((300 - 25 * step))
done
xdotool mouseup 3
expect "^turn angle=0.800 tilt=-0.500"
shot
turned=$(measure diff "$last_floor1" "$shot_path" | value differ)
holds "$turned > 0.2" || fail "turning and tilting changed little ($turned differ)"
pass "right-drag turned and tilted the map ($turned changed)"
stop_viewer

# --- The IMDF sample import ---------------------------------------------------

start_viewer imdf "$imdf"
floors=$(field floors)
first_floor=$(field floor)
shot
stats=$(measure stats "$shot_path")
holds "$(value background <<<"$stats") < 0.9 && $(value colours <<<"$stats") > 100" ||
  fail "the IMDF building looks blank: $stats"
pass "IMDF building floor $first_floor of $floors drawn ($stats)"
first=$shot_path
xdotool key Page_Up
expect "^floor "
if grep -q "labels=" <<<"$line"; then
  switched=$line
  shot
  changed=$(measure diff "$first" "$shot_path" | value differ)
  holds "$changed > 0.02" || fail "the IMDF floors look alike ($changed differ)"
  pass "IMDF floor switch ($switched, $changed changed)"
else
  xdotool key Page_Down
  expect "^floor "
  pass "IMDF floor step ($line)"
fi
xdotool mousemove --window "$window" 400 300 click 1
expect "^hit "
pass "IMDF click: $line"
stop_viewer

echo "imap-view-xvfb: all checks passed"
