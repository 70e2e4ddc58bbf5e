#!/usr/bin/env bash
# The standalone program used as a person uses it, on a virtual X display
# with a home folder of its own and no sound card:
#   1. it opens its window, 1412 x 738 at start, painted (a screenshot is
#      taken); it is closed through the window's own close control, exits
#      with 0 and has saved the instrument's state in its settings file;
#   2. started again, it is ended by SIGINT (Ctrl+C in a terminal): it exits
#      with 0 and has saved the state all the same.
# The probe (zanto_standalone_probe) says where the controls are and what a
# saved state holds, from the program's own code.
#
# Usage: standalone-session.sh <ZANTO program> <probe> [folder to keep the screenshots in]
# Exit code 77 (skipped) only when no X server can be started here.
set -u

if [ "${1:-}" = "--inside" ]; then
  shift
  program=$1 probe=$2 work=$3 shots=$4 preload=$5
  : > "$work/x-started"
  pid=""

  fail() {
    echo "FAIL: $*"
    if [ -n "$shots" ] && [ -n "${wid:-}" ]; then import -window "$wid" "$shots/standalone-failure.png" 2>/dev/null; fi
    if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null; fi
    exit 1
  }

  # The probe builds a processor, which makes a settings folder: not in the program's home.
  HOME="$work/probe-home" XDG_CONFIG_HOME="$work/probe-home/.config" "$probe" where close etiquetteLogo barTheme barProject projet:champNom projet:saveAs \
    step1 step3 step5 step9 step13 > "$work/where" \
    || fail "the probe could not place the controls"

  where() { awk -v n="$1" '$1 == n { print $2, $3 }' "$work/where"; }

  # Polls a condition for up to N seconds: a sanitizer build paints and
  # answers many times slower than a release build, so every wait is long
  # (and a release build passes each at once).
  patience=90
  wait_for() {
    local seconds=$1; shift
    for _ in $(seq 1 $((seconds * 5))); do
      "$@" && return 0
      sleep 0.2
    done
    return 1
  }

  export HOME="$work/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  mkdir -p "$XDG_CONFIG_HOME"
  settings="$XDG_CONFIG_HOME/ZANTO.settings"

  start_program() {
    if [ -n "$preload" ]; then
      LD_PRELOAD="$preload" "$program" > "$work/program-$1.log" 2>&1 &
    else
      "$program" > "$work/program-$1.log" 2>&1 &
    fi
    pid=$!
    wid=""
    for _ in $(seq 1 $((patience * 10))); do
      kill -0 "$pid" 2>/dev/null || fail "the program ended by itself after starting (run $1)"
      wid=$(xdotool search --name '^ZANTO$' 2>/dev/null | head -n 1)
      [ -n "$wid" ] && break
      sleep 0.1
    done
    [ -n "$wid" ] || fail "no window named ZANTO appeared (run $1)"
    wait_for $patience painted "$work/shot-$1.png" || fail "the window was never painted (run $1)"
  }

  # Whether the pixels around a control (90 x 90, or the size given) differ
  # from an earlier screenshot.
  changed_around() {
    local at x y w=${3:-90} h=${4:-90} box
    at=$(where "$1")
    x=${at% *} y=${at#* }
    box="${w}x${h}+$((x - w / 2))+$((y - h / 2))"
    import -window "$wid" "$work/now.png" 2>/dev/null || return 1
    convert "$2" -crop "$box" +repage "$work/a.png"
    convert "$work/now.png" -crop "$box" +repage "$work/b.png"
    [ "$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)" != "0" ]
  }

  # Whether the pixels around a control stay the same over 0.4 s.
  settled_around() {
    import -window "$wid" "$work/settle.png" 2>/dev/null || return 1
    sleep 0.4
    changed_around "$1" "$work/settle.png" "$2" "$3" && return 1
    return 0
  }

  # A screenshot of the window that shows more than a blank fill.
  painted() {
    import -window "$wid" "$1" 2>/dev/null || return 1
    [ "$(convert "$1" -format '%k' info:)" -ge 16 ]
  }

  click() {
    local at
    at=$(where "$1")
    [ -n "$at" ] || fail "the probe did not place $1"
    # shellcheck disable=SC2086
    xdotool mousemove --window "$wid" $at click 1
    sleep 0.3
  }

  wait_exit() {
    for _ in $(seq 1 $((patience * 10))); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program was still running $patience s after $1"
    wait "$pid"
    local code=$?
    pid=""
    [ "$code" -eq 0 ] || fail "the program exited with $code after $1"
  }

  saved_state() {
    [ -f "$settings" ] && grep -q 'name="filterState"' "$settings"
  }

  saved_steps() {
    HOME="$work/probe-home" XDG_CONFIG_HOME="$work/probe-home/.config" "$probe" steps "$settings" 1
  }

  # Run 1: open, look, close through the window's own control.
  start_program 1
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" = 1412 ] && [ "$HEIGHT" = 738 ] || fail "the window's client area is ${WIDTH} x ${HEIGHT}, not 1412 x 738"

  cp "$work/shot-1.png" "$work/start.png"
  [ "$(identify -format '%w %h' "$work/start.png")" = "1412 738" ] || fail "the screenshot is not the window's size"
  if [ -n "$shots" ]; then cp "$work/start.png" "$shots/standalone-start.png"; fi

  # The window has no title bar: its top bar moves it (here from the logo),
  # dragged as a hand drags, in small steps. It moves the way the pointer
  # went and never further; a slow (sanitizer) build may drop steps of the
  # drag, as it would with a hurried hand.
  before_x=$X before_y=$Y
  # shellcheck disable=SC2086
  xdotool mousemove --window "$wid" $(where etiquetteLogo) mousedown 1
  for _ in 1 2 3 4 5 6; do
    xdotool mousemove_relative --sync 20 10
    sleep 0.1
  done
  sleep 0.2
  xdotool mouseup 1
  moved() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    dx=$((X - before_x)) dy=$((Y - before_y))
    [ "$dx" -ge 15 ] && [ "$dx" -le 130 ] && [ "$dy" -ge 5 ] && [ "$dy" -le 70 ]
  }
  wait_for $patience moved || fail "dragging the top bar by 120, 60 moved the window by $dx, $dy"

  # The theme switch: the LIGHT plate is the brighter one.
  plate_brightness() { convert "$1" -crop 400x200+500+300 +repage -colorspace Gray -format '%[fx:mean]' info:; }
  dark=$(plate_brightness "$work/start.png")
  click barTheme
  lighter() {
    import -window "$wid" "$work/light.png" 2>/dev/null || return 1
    light=$(plate_brightness "$work/light.png")
    awk -v d="$dark" -v l="$light" 'BEGIN { exit !(l > d + 0.05) }'
  }
  light=""
  wait_for $patience lighter || fail "the theme switch did not lighten the plate (brightness $dark, then $light)"
  if [ -n "$shots" ]; then cp "$work/light.png" "$shots/standalone-light.png"; fi

  # The project panel: open it, name a preset, SAVE AS, close it again. Each
  # step waits for the panel to show the last one done.
  preset="$XDG_CONFIG_HOME/Brevane Audio/ZANTO/Presets/E2E Session.xml"
  import -window "$wid" "$work/closed.png"
  click barProject
  wait_for $patience changed_around projet:champNom "$work/closed.png" || fail "the project panel did not open"
  # A slow (sanitizer) build takes its input many seconds late, but in order:
  # each step waits for the panel to show it.
  import -window "$wid" "$work/untitled.png"
  click projet:champNom
  xdotool key ctrl+a
  xdotool type --delay 20 "E2E Session"
  wait_for $patience changed_around projet:champNom "$work/untitled.png" 360 24 \
    || fail "typing into the project panel's name field showed nothing"
  wait_for $patience settled_around projet:champNom 360 24 || fail "the name field never settled"
  import -window "$wid" "$work/project.png"
  if [ -n "$shots" ]; then cp "$work/project.png" "$shots/standalone-project.png"; fi
  click projet:saveAs
  wait_for $patience test -f "$preset" || fail "saving from the project panel left no preset file \"E2E Session.xml\""
  click barProject
  wait_for $patience changed_around step1 "$work/project.png" || fail "the project panel did not close"

  # Short clicks on step keys switch their steps on; the panel is closed, so
  # they reach the plate.
  for n in 1 5 9 13; do click "step$n"; done

  click close
  wait_exit "its close control was clicked"
  saved_state || fail "closing through the close control saved no state"
  steps=$(saved_steps) || fail "the probe could not read the saved state"
  [ "$steps" = "1 5 9 13" ] || fail "the state saved at close has steps '$steps' on track 1, not '1 5 9 13'"

  # Run 2: Ctrl+C in the terminal. The settings file starts afresh, so the
  # state found afterwards can only come from the quit on SIGINT.
  rm -f "$settings"
  start_program 2
  # SIGINT and the click come in on separate ways: the click must be taken
  # (the key lights) before the signal is sent.
  import -window "$wid" "$work/before-step3.png"
  click step3
  wait_for $patience changed_around step3 "$work/before-step3.png" || fail "clicking step key 3 changed nothing on the plate"
  kill -INT "$pid"
  wait_exit "SIGINT"
  saved_state || fail "quitting on SIGINT saved no state"
  steps=$(saved_steps) || fail "the probe could not read the state saved on SIGINT"
  [ "$steps" = "3" ] || fail "the state saved on SIGINT has steps '$steps' on track 1, not '3'"
  exit 0
fi

program=$1
probe=$2
shots=${3:-}

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is missing, so no X server can start here (scripts/setup installs the xvfb package)"
  exit 77
fi
for tool in xdotool import identify convert compare; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL: $tool is missing (scripts/setup installs xdotool and imagemagick)"
    exit 1
  fi
done
for f in "$program" "$probe"; do
  [ -x "$f" ] || { echo "FAIL: no program at $f"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zanto-session.XXXXXX")
trap 'rm -rf "$work"' EXIT

# No sound card, whatever this machine has: an empty ALSA configuration.
: > "$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf"

# Under AddressSanitizer: the framework loads the X11 client libraries at run
# time and unloads them at exit, and what they keep for the whole process
# then looks leaked. Preloaded (after the sanitizer runtime, which must come
# first), they stay mapped and the leak check reports only real leaks.
preload=""
asan_runtime=$(ldd "$program" 2>/dev/null | awk '/libasan\.so/ { print $3 }')
if [ -n "$asan_runtime" ]; then
  preload="$asan_runtime libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrender.so.1 libXrandr.so.2"
fi

xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" --inside "$program" "$probe" "$work" "$shots" "$preload"
result=$?

if [ ! -f "$work/x-started" ]; then
  echo "skipped: no X server could be started here (xvfb-run exited with $result)"
  exit 77
fi

for log in "$work"/program-*.log; do
  [ -s "$log" ] || continue
  echo "--- $(basename "$log")"
  cat "$log"
done

[ "$result" -eq 0 ] || exit 1

if cat "$work"/program-*.log 2>/dev/null | grep -Eq "AddressSanitizer|LeakSanitizer|ThreadSanitizer|runtime error:|Segmentation fault"; then
  echo "FAIL: a sanitizer or a crash reported in the program output"
  exit 1
fi

echo "the standalone opened at 1412 x 738, moved, switched theme, saved a preset, took four steps and closed through its own control, then kept a step edit over SIGINT"
exit 0
