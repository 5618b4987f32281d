#!/bin/sh
# Test fixtures of the Windows part: display-start|display-stop|wine-start|wine-stop BUILD
# Only what this script started is stopped: Xvfb by its PID, Wine by this
# prefix's wineserver.
cmd=$1
build=$2
state="$build/wine-state"
mkdir -p "$state"
case "$cmd" in
display-start)
  rm -f "$state/display" "$state/xvfb.pid"
  if [ -n "${DISPLAY:-}" ]; then
    echo "using the display $DISPLAY"
    exit 0
  fi
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display.tmp" \
    >"$state/xvfb.log" 2>&1 </dev/null &
  echo $! >"$state/xvfb.pid"
  i=0
  while [ ! -s "$state/display.tmp" ]; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
      echo "Xvfb did not start:"; cat "$state/xvfb.log"; exit 1
    fi
    sleep 0.1
  done
  tr -d '\n' <"$state/display.tmp" >"$state/display"
  echo "started Xvfb on :$(cat "$state/display")"
  ;;
display-stop)
  if [ -s "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid" "$state/display" "$state/display.tmp"
  fi
  ;;
wine-start)
  ps_build=$build
  . "$(dirname "$0")/wine-env.sh"
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  # A persistent server with every daemon's output sent away: CTest would
  # otherwise wait on the pipe the services inherit.
  $ps_as_user wineserver -p </dev/null >/dev/null 2>&1
  $ps_as_user wine wineboot </dev/null >"$state/wineboot.log" 2>&1
  ;;
wine-stop)
  ps_build=$build
  . "$(dirname "$0")/wine-env.sh"
  wineserver -k >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 display-start|display-stop|wine-start|wine-stop BUILD" >&2
  exit 2
  ;;
esac
