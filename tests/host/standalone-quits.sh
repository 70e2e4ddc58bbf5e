#!/usr/bin/env bash
# The standalone program under a virtual X display and with no sound card:
# it must start, stay up, and quit cleanly when asked to. The request is
# SIGINT, which the program turns into an ordinary quit (the instrument's
# state saved, shutdown, settings written, exit code 0).
#
# Usage: standalone-quits.sh <path of the ZANTO program> [seconds to stay up]
# Exit code 77 (skipped) when xvfb-run is missing.
set -u

program=$1
stay_up=${2:-4}

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is missing (scripts/setup installs the xvfb package)"
  exit 77
fi

if [ ! -x "$program" ]; then
  echo "FAIL: no program at $program"
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zanto-standalone.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The program writes its settings (and later its presets and samples) under
# the user folders: all of them point into the temporary folder.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_MUSIC_DIR="$HOME/Music"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_MUSIC_DIR"

# No sound card, whatever this machine has: an empty ALSA configuration
# defines no device at all.
: > "$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf"

log="$work/program.log"
export ZANTO_PROGRAM="$program" ZANTO_LOG="$log" ZANTO_STAY_UP="$stay_up"

# Under AddressSanitizer: the framework loads the X11 client libraries at run
# time and unloads them at exit. What they keep for the whole process (locale
# and resource databases) then looks leaked, from a module the leak checker
# can no longer name. Preloaded (after the sanitizer runtime, which must come
# first), they stay mapped, that memory stays reachable, and the leak check
# reports only real leaks.
export ZANTO_PRELOAD=""
asan_runtime=$(ldd "$program" 2>/dev/null | awk '/libasan\.so/ { print $3 }')
if [ -n "$asan_runtime" ]; then
  ZANTO_PRELOAD="$asan_runtime libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrender.so.1 libXrandr.so.2"
fi

# Runs inside the virtual display.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  if [ -n "$ZANTO_PRELOAD" ]; then
    LD_PRELOAD="$ZANTO_PRELOAD" "$ZANTO_PROGRAM" >"$ZANTO_LOG" 2>&1 &
  else
    "$ZANTO_PROGRAM" >"$ZANTO_LOG" 2>&1 &
  fi
  pid=$!

  for _ in $(seq 1 $((ZANTO_STAY_UP * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      echo "FAIL: the program ended by itself after starting (exit code $?)"
      exit 1
    fi
    sleep 0.1
  done

  if command -v xwininfo >/dev/null 2>&1 && ! xwininfo -root -tree | grep -q "\"ZANTO\""; then
    echo "FAIL: no window named ZANTO is on the display"
    kill -KILL "$pid"
    exit 1
  fi

  kill -INT "$pid"

  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done

  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the program was still running 10 s after it was asked to quit"
    kill -KILL "$pid"
    exit 1
  fi

  wait "$pid"
  code=$?

  if [ "$code" -ne 0 ]; then
    echo "FAIL: the program quit with exit code $code"
    exit 1
  fi
'
result=$?

if [ -s "$log" ]; then
  echo "--- program output"
  cat "$log"
  echo "---"
fi

if [ "$result" -ne 0 ]; then
  exit 1
fi

if grep -Eq "AddressSanitizer|LeakSanitizer|ThreadSanitizer|runtime error:|Segmentation fault" "$log"; then
  echo "FAIL: a sanitizer or a crash reported in the program output"
  exit 1
fi

if [ ! -f "$XDG_CONFIG_HOME/ZANTO.settings" ]; then
  echo "FAIL: the program saved no settings in the temporary home folder"
  exit 1
fi

echo "the program started without a sound card, stayed up ${stay_up} s and quit cleanly"
exit 0
