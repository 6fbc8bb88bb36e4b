#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window display on its own X server, checked against the headless display.
#   window_xvfb_test.sh interview|close|report|settings <build dir> <source dir>
# interview: the key script brings the program to a page of the programmer questions and runs out;
#   the window must then show exactly the headless snapshot of that moment (4:3, scale 2). The rest
#   is typed through the X server: editing keys, the menu, the closing picture, which must also match
#   the headless run; the application file must equal the headless golden. While the closing picture
#   waits for a key the program must sleep, not spin. After the credits the window keeps them until a
#   key.
# close: square pixels at scale 1, the general-information page; closing the window ends the program
#   at once with status 1 and no application file.
# report: a failed write of the application file shows its report in the window's title.
# settings: bad VASK_ASPECT, VASK_SCALE, VASK_KEYS and a video system SDL cannot open end with a
#   message and status 2.
# preview: vaskkit preview in the window, drawn anew when a file of the kit is saved.
# Exit 77 (skipped) when the X tools are missing.
set -euo pipefail
case_name=$1
build=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
for tool in Xvfb xdotool xwd convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

appgen=$build/appgen
compare=$build/tests/window_shot_compare
close_window=$build/tests/window_close
work=$(mktemp -d "${TMPDIR:-/tmp}/vask-window.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$work/window.stderr" ] && sed 's/^/  window: /' "$work/window.stderr" | tail -20
  exit 1
}

# The X server picks a free display itself and tells its number once it accepts clients.
start_x() {
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb gave no display number"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# headless_until <name> <key script text> [status]: $snapshot := the last headless snapshot, where
# the script runs out (status 3) or, for a whole run, at the end.
headless_until() {
  mkdir -p "$work/$1"
  printf '%s' "$2" >"$work/$1.keys"
  local status=0
  (cd "$work/$1" && VASK_DISPLAY=headless VASK_KEYS="$work/$1.keys" VASK_SNAPSHOTS="$work/$1/shots" \
    "$appgen" >/dev/null 2>"$work/$1.stderr") || status=$?
  [ "$status" -eq "${3:-3}" ] || fail "headless run $1 ended with $status instead of ${3:-3}"
  snapshot=$(ls "$work/$1/shots"/*.png | sort | tail -n1)
}

# start_window <aspect> <scale> <key script file> [file-size limit in KiB]: the program in a window,
# in $work/run.
start_window() {
  mkdir -p "$work/run"
  # The system's SDL, D-Bus and GL libraries keep allocations to the end (some from unloaded
  # modules that no suppression can name): leak checks stay with the unit tests.
  (cd "$work/run" && if [ -n "${4:-}" ]; then ulimit -S -f "$4"; fi && exec env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    SDL_AUDIODRIVER=dummy VASK_DISPLAY=window VASK_ASPECT="$1" VASK_SCALE="$2" \
    VASK_KEYS="$3" "$appgen" >/dev/null 2>"$work/window.stderr") &
  app_pid=$!
  find_window
}

# find_window: $window := the program's window, once it is up (while $app_pid runs).
find_window() {
  # The visible window of that name that takes the focus; an id met while SDL is still setting its
  # windows up may be gone a moment later, so both steps are tried again until they hold together.
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name "VASK Application Generator" 2>/dev/null | tail -n1 || true)
    if [ -n "$window" ] && { timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null ||
                             xdotool windowfocus "$window" 2>/dev/null; }; then
      break
    fi
    window=""
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before its window opened"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window within 30 s"
}

# await_picture <snapshot> <aspect> <scale> [--recolour]: screenshots until the window shows it
# ($window).
await_picture() {
  local snapshot=$1 aspect=$2 scale=$3 extra=${4:-} verdict=""
  for _ in $(seq 600); do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended while waiting for $(basename "$snapshot")"
    if xwd -id "$window" -silent >"$work/shot.xwd" 2>/dev/null &&
       convert "xwd:$work/shot.xwd" "png:$work/shot.png" 2>/dev/null; then
      if verdict=$("$compare" "$snapshot" "$work/shot.png" "$aspect" "$scale" $extra); then
        return 0
      fi
    fi
    sleep 0.1
  done
  cp "$work/shot.png" "${TMPDIR:-/tmp}/vask-window-last-shot.png" 2>/dev/null || true
  fail "the window never showed $(basename "$snapshot"): $verdict"
}

# await_exit <seconds>: the program's exit status into $exit_status.
await_exit() {
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end within $1 s"
  exit_status=0
  wait "$app_pid" || exit_status=$?
  app_pid=""
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

case "$case_name" in
interview)
  start_x
  # The full interview's script up to the second programmer question; the rest is typed below.
  script=$(tr -d '\n' <"$source/tests/data/e2e/full.keys")
  prefix=${script%%Text | 80x25 *}
  [ "${script#"$prefix"}" = 'Text | 80x25 {F10}{Up}{Up}{Up}{Enter}{Enter}' ] ||
    fail "the end of full.keys changed; the keys typed here must follow it"
  headless_until page "$prefix"
  page=$snapshot
  headless_until menu "${prefix}Text | 80x25 {F10}"
  menu=$snapshot
  headless_until closing "${prefix}Text | 80x25 {F10}{Up}{Up}{Up}{Enter}"
  closing=$snapshot
  headless_until end "${prefix}Text | 80x25 {F10}{Up}{Up}{Up}{Enter}{Enter}" 0
  credits=$snapshot

  start_window 4:3 2 "$work/page.keys"
  await_picture "$page" 4:3 2
  echo "the programmer page matches the headless snapshot"
  # The same answer as the script's, through every editing key: a typo rubbed out, the cursor sent
  # about, insert mode on and off, a refused Delete (a beep), Tab (not typeable), F1 (the same field
  # again), a line abandoned with Esc and kept with "n".
  xdotool type --delay 20 'Tex'
  xdotool key --delay 20 Left Right
  xdotool type --delay 20 'tx'
  xdotool key --delay 20 BackSpace Home End Insert Insert Delete Tab
  xdotool type --delay 20 ' | 80x25 '
  xdotool key --delay 20 F1
  xdotool type --delay 20 'junk'
  xdotool key --delay 20 Escape
  xdotool type --delay 20 'n'
  xdotool key --delay 20 F10
  await_picture "$menu" 4:3 2 --recolour
  echo "the menu matches (up to its moving highlight colour)"
  xdotool key --delay 40 Up Up Up Return
  await_picture "$closing" 4:3 2
  echo "the closing picture matches"
  cmp "$work/run/NyxRay.APP" "$source/tests/data/e2e/full.app" || fail "the application file differs from the golden"

  # The closing picture polls the keyboard in a loop: that loop must sleep between frames.
  before=$(cpu_ticks "$app_pid")
  sleep 2
  after=$(cpu_ticks "$app_pid")
  ticks_per_second=$(getconf CLK_TCK)
  echo "CPU while waiting at the closing picture: $(( (after - before) * 100 / (2 * ticks_per_second) ))% of one core"
  [ $(( (after - before) * 2 )) -lt $(( 2 * ticks_per_second )) ] || fail "the key wait spins the CPU"

  # After the credits the window keeps the last screen until a key.
  xdotool key Return
  for _ in $(seq 300); do
    [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "VASK Application Generator (ended: press a key)" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended without keeping its last screen"
    sleep 0.1
  done
  await_picture "$credits" 4:3 2
  echo "the credits match the end of the headless run"
  xdotool key space
  await_exit 10
  [ "$exit_status" -eq 0 ] || fail "exit status $exit_status instead of 0"
  cmp "$work/run/NyxRay.APP" "$source/tests/data/e2e/full.app" || fail "the application file changed at the end"
  [ "$(ls "$work/run")" = "NyxRay.APP" ] || fail "unexpected files: $(ls "$work/run")"
  ;;
close)
  start_x
  headless_until page 'Nyx Ray{Enter}'
  page=$snapshot
  start_window square 1 "$work/page.keys"
  await_picture "$page" square 1
  echo "the general-information page matches the headless snapshot"
  "$close_window" "$window"
  await_exit 5
  [ "$exit_status" -eq 1 ] || fail "exit status $exit_status instead of 1 after the window was closed"
  [ -z "$(ls "$work/run")" ] || fail "files left after closing: $(ls "$work/run")"
  ;;
report)
  # A write that fails (past a file-size limit, SIGXFSZ at its default) is reported in the title,
  # where it is seen without a terminal, until a key.
  start_x
  start_window 4:3 1 "$source/tests/data/e2e/full.keys" 1
  expected="appgen: flush of the application file failed: File too large (ended: press a key)"
  name=""
  for _ in $(seq 600); do
    name=$(xdotool getwindowname "$window" 2>/dev/null || true)
    [ "$name" = "$expected" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended without showing the report"
    sleep 0.1
  done
  [ "$name" = "$expected" ] || fail "the title is '$name'"
  xdotool key space
  await_exit 10
  [ "$exit_status" -eq 27 ] || fail "exit status $exit_status instead of 27 (EFBIG)"
  grep -q "File too large" "$work/window.stderr" || fail "no report on standard error"
  [ ! -e "$work/run/NyxRay.APP" ] || fail "a file cut short by the limit got its name"
  ;;
preview)
  # vaskkit preview in the window: the credits page as its PNG shows it; a change to kit.toml saved
  # (the title): the window shows the new page, the time from the save reported.
  start_x
  kit=$work/kit
  cp -r "$source/kits/example" "$kit"
  sed 's/Lumen Drift Application Generator/Lumen Drift Preview Room/' "$kit/kit.toml" >"$work/kit.toml.new"
  cp -r "$kit" "$work/changed" && cp "$work/kit.toml.new" "$work/changed/kit.toml"
  for state in kit changed; do
    "$build/vaskkit" preview "$work/$state" --png "$work/$state.png" --parts "$build" >/dev/null ||
      fail "vaskkit preview --png of the $state kit"
  done
  cmp -s "$work/kit.png/credits.png" "$work/changed.png/credits.png" && fail "the change does not show on the credits"
  (exec env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" SDL_AUDIODRIVER=dummy VASK_ASPECT=4:3 \
    VASK_SCALE=1 "$build/vaskkit" preview "$kit" --page credits --parts "$build" >/dev/null 2>"$work/window.stderr") &
  app_pid=$!
  find_window
  await_picture "$work/kit.png/credits.png" 4:3 1
  echo "the preview shows the credits page"
  page_pid=$(cat "/proc/$app_pid/task/$app_pid/children")
  # Saved as an editor does: a new file moved over the old one.
  saved=$(date +%s%N)
  mv "$work/kit.toml.new" "$kit/kit.toml"
  # Drawn in place: the same window, the same program.
  await_picture "$work/changed.png/credits.png" 4:3 1
  echo "the window showed the changed page $(( ($(date +%s%N) - saved) / 1000000 )) ms after the save (shots every 0.1 s)"
  [ "$(xdotool search --onlyvisible --name "VASK Application Generator" 2>/dev/null | tail -n1)" = "$window" ] ||
    fail "the changed page came up in another window"
  [ "$(cat "/proc/$app_pid/task/$app_pid/children")" = "$page_pid" ] || fail "the page's program was started anew"
  # A key ends it (typed again should the window not have the keyboard yet).
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    xdotool windowfocus "$window" 2>/dev/null && xdotool key Escape 2>/dev/null
    for _ in $(seq 10); do kill -0 "$app_pid" 2>/dev/null && sleep 0.1; done
  done
  await_exit 10
  [ "$exit_status" -eq 0 ] || fail "exit status $exit_status instead of 0 after a key"
  ;;
settings)
  # Settings the window cannot use, and no X server at all: a message and status 2, no window.
  printf 'ab{Nope}' >"$work/bad.keys"
  while IFS='|' read -r aspect scale keys driver message; do
    status=0
    timeout 20 env SDL_VIDEODRIVER="$driver" SDL_AUDIODRIVER=dummy VASK_DISPLAY=window \
      VASK_ASPECT="$aspect" VASK_SCALE="$scale" VASK_KEYS="$keys" "$appgen" >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || fail "$message: status $status instead of 2"
    grep -q "$message" "$work/err" || fail "no message '$message': $(cat "$work/err")"
  done <<CASES
wide|||x11|unknown VASK_ASPECT 'wide'
square|0||x11|VASK_SCALE must be a whole number from 1 to 8
4:3|2x||x11|VASK_SCALE must be a whole number from 1 to 8
4:3|9||x11|VASK_SCALE must be a whole number from 1 to 8
||$work/missing.keys|x11|cannot read the key script
||$work/bad.keys|x11|unknown key {Nope}
square|1||no-such-driver|cannot open the window
CASES
  ;;
*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac
echo "PASS"
