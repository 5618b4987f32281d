#!/bin/sh
# The main job: builds the engine and runs it under Wine, where it shows its
# usage box. On a machine without a display Wine runs under our own Xvfb; the
# box is then saved as a screenshot and its text printed here.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
win=build/win
engine=build/bin/engine.exe
echo "built $engine ($(wc -c <"$engine") bytes)"
[ -f "$win/wineprefix.stamp" ] || scripts/wine-prefix.sh "$win"

had_display=${DISPLAY:-}
scripts/wine-session.sh display-start "$win"
trap 'scripts/wine-session.sh wine-stop "$win"; scripts/wine-session.sh display-stop "$win"' EXIT
scripts/wine-session.sh wine-start "$win"

if [ -n "$had_display" ]; then
  echo "running the engine with /? - press OK in its box"
  set +e
  scripts/wine-run.sh "$win" "$engine" "/?" 2>/dev/null
  echo "the engine ended with exit code $?"
  exit 0
fi

mkdir -p build/demo
shot=build/demo/engine-usage.png
out=build/demo/engine-usage.txt
scripts/wine-run.sh "$win" build/bin/tools/boxprobe.exe --hold 4000 "$engine" "/?" >"$out" 2>/dev/null &
probe=$!
ps_build=$win
. scripts/wine-env.sh
if timeout 20 xdotool search --sync --onlyvisible --name '^Error$' >/dev/null 2>&1; then
  sleep 1
  import -window root "$shot"
  echo "screenshot of the box: $shot"
else
  echo "the box did not appear on the screen"
fi
wait $probe || true
echo "what the engine showed:"
cat "$out"
