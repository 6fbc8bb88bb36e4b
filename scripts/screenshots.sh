#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Renders the docs' pictures from headless runs of the built program (nothing drawn by
# hand): docs/title.png, docs/general.png, docs/menu.png from the VGA snapshots, and docs/intro.gif,
# the intro from the launcher's screen melting away to the general-information page sliding in;
# docs/browser.png, the web page in headless Chromium; docs/door.png, the door's pages in a telnet client.
#   scripts/screenshots.sh <build dir>
set -euo pipefail
build=${1:?usage: scripts/screenshots.sh <build dir>}
root=$(cd "$(dirname "$0")/.." && pwd)
appgen=$(cd "$build" && pwd)/appgen
docs=$root/docs
[ -x "$appgen" ] || { echo "screenshots: $appgen is not built" >&2; exit 1; }
command -v convert >/dev/null || { echo "screenshots: ImageMagick's convert is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vask-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT

general='Nyx Ray{Enter}Ada Vance{Enter}Detroit, MI{Enter}nyxray{Enter}313-555-0100{Enter}19{Enter}nyx@example.net'
essay='{F10}I draw ANSI and write code.{Enter}I would like to join VASK, 100%.{Enter}{Enter}{Enter}Thanks.{F10}'
musician='{Down}{Enter}MOD, S3M{Enter}Dark ambient with{Enter}some breakbeats.{Enter}FastTracker 2{Enter}yes{Enter}no{Enter}3-5 minutes{F10}'

# run <name> <key script> [frames]: a headless run until the script runs out (status 3).
run() {
  local dir=$work/$1
  mkdir -p "$dir"
  printf '%s' "$2" >"$dir.keys"
  local frames=""
  [ "${3:-}" = frames ] && frames=$dir/frames
  local status=0
  (cd "$dir" && VASK_DISPLAY=headless VASK_KEYS="$dir.keys" VASK_SNAPSHOTS="$dir/shots" VASK_FRAMES="$frames" \
    VASK_START_PAGE="$work/launcher.page" "$appgen" 2>/dev/null) || status=$?
  [ "$status" -eq 3 ] || { echo "screenshots: the $1 run ended with status $status" >&2; exit 1; }
}
last_snapshot() { ls "$work/$1/shots"/*.png | sort | tail -n1; }

# The launcher's screen as the program finds it: the device menu on row 1, "Please wait. . ." below,
# light grey on black (4000 bytes of character, attribute).
rows=("[1] - SoundBlaster [2] - PC Speeker [3] - Sound Source [4] - None " "Please wait. . .")
for ((r = 0; r < 25; r++)); do
  line=$(printf '%-80s' "${rows[r]:-}")
  for ((c = 0; c < 80; c++)); do printf '%s\007' "${line:c:1}"; done
done >"$work/launcher.page"

run general "$general" frames
run menu "$general$essay$musician"

# The title at full brightness: the picture held longest, before the longest gap in the frame names.
frames=("$work/general/frames"/*.png)
title="" gap=0 previous=""
for f in "${frames[@]}"; do
  n=$((10#$(basename "$f" .png)))
  if [ -n "$previous" ] && [ $((n - 10#$(basename "$previous" .png))) -gt "$gap" ]; then
    gap=$((n - 10#$(basename "$previous" .png)))
    title=$previous
  fi
  previous=$f
done
cp "$title" "$docs/title.png"
cp "$(last_snapshot general)" "$docs/general.png"
cp "$(last_snapshot menu)" "$docs/menu.png"

# The animation: every second frame (35 a second), each shown until the next one's time; GIF
# delays are hundredths, so the rounding error is carried along. The last picture stays 3 s.
step=2
args=()
shown_cs=0
count=${#frames[@]}
for ((i = 0; i < count; i += step)); do
  n=$((10#$(basename "${frames[i]}" .png)))
  next=$i
  ((next += step))
  if ((next < count)); then
    until_us=$(((10#$(basename "${frames[next]}" .png)) * 14268))
  else
    until_us=$((n * 14268 + 3000000))
  fi
  delay=$(((until_us + 5000) / 10000 - shown_cs))
  shown_cs=$((shown_cs + delay))
  args+=(-delay "$delay" "${frames[i]}")
done
convert -loop 0 "${args[@]}" +dither -layers Optimize "$docs/intro.gif"

for f in title general menu; do echo "docs/$f.png"; done

# The page in the real browser, at the same moment as general.png.
if command -v emcmake >/dev/null && [ -x /usr/bin/chromium-headless-shell ]; then
  cmake --build "$build" --target artc fontgen >/dev/null
  "$root/scripts/build-web.sh" "$build" "$root" >/dev/null
  node "$root/scripts/web_screenshot.mjs" "$build" "$general" "$docs/browser.png"
  echo "docs/browser.png"
fi
# The door as a SyncTERM-class telnet client shows it.
/usr/bin/python3 "$root/scripts/door_screenshot.py" "$build"
echo "docs/intro.gif: ${#args[@]} frames, $(($(stat -c %s "$docs/intro.gif") / 1024)) KiB"
