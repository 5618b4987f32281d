#!/bin/sh
# The main job: builds the engine and the builder, makes the sample product's
# installer (examples/hello) and installs it silently under Wine. It also
# shows the engine's usage box. On a machine without a display Wine runs
# under our own Xvfb; the box is then saved as a screenshot and its text
# printed here.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
win=build/win
engine=build/bin/engine.exe
echo "built $engine ($(wc -c <"$engine") bytes) and build/bin/psbuild"
[ -f "$win/wineprefix.stamp" ] || scripts/wine-prefix.sh "$win"

mkdir -p build/demo
setup=build/demo/hello-setup.exe
build/bin/psbuild build examples/hello/hello.toml -o "$setup" --engine "$engine"
build/bin/psbuild verify "$setup"

had_display=${DISPLAY:-}
scripts/wine-session.sh display-start "$win"
trap 'scripts/wine-session.sh wine-stop "$win"; scripts/wine-session.sh display-stop "$win"' EXIT
scripts/wine-session.sh wine-start "$win"
ps_build=$win
. scripts/wine-env.sh

# The sample, installed silently into a folder of its own.
target='C:\ParnasselDemo\Hello'
echo "installing the sample: hello-setup.exe /a /d:$target"
set +e
scripts/wine-run.sh "$win" "$setup" /a "/d:$target" 2>/dev/null
echo "the installer ended with exit code $? (1 is what a finished installation returns)"
set -e
installed="$WINEPREFIX/drive_c/ParnasselDemo/Hello"
if [ -d "$installed" ]; then
  echo "installed files:"
  (cd "$installed" && find . -type f | sort)
  log=$(find "$installed" -name Install.LOG | head -n 1)
  if [ -n "$log" ]; then
    echo "Install.LOG:"
    tr -d '\r' <"$log"
  fi
else
  echo "nothing was installed"
fi

# The wizard. With a display the person clicks through it; without one the
# GUI test of the sample drives it page by page and pictures each page.
if [ -n "$had_display" ]; then
  echo "the sample's wizard opens on your screen: click through it"
  set +e
  scripts/wine-run.sh "$win" "$setup" '/d:C:\ParnasselDemo\Hello Wizard' 2>/dev/null
  echo "the wizard ended with exit code $?"
  set -e
else
  echo "driving the sample's wizard page by page under Xvfb"
  set +e
  scripts/wine-run.sh "$win" "$win/tests-bin/e2e_wizard.exe" --gtest_brief=1 \
    --gtest_filter='*SampleProductPageByPage*' >build/demo/wizard-run.txt 2>&1
  echo "the wizard's drive ended with $? (0: every page behaved)"
  set -e
  for shot in build/screenshots/sample-*.png; do
    [ -f "$shot" ] && cp "$shot" "build/demo/wizard-${shot##*/sample-}"
  done
  echo "pictures of the wizard's pages: $(ls build/demo/wizard-*.png 2>/dev/null | tr '\n' ' ')"
fi

# The engine's usage box.
if [ -n "$had_display" ]; then
  echo "running the engine with /? - press OK in its box"
  set +e
  scripts/wine-run.sh "$win" "$engine" "/?" 2>/dev/null
  echo "the engine ended with exit code $?"
  exit 0
fi
shot=build/demo/engine-usage.png
out=build/demo/engine-usage.txt
scripts/wine-run.sh "$win" build/bin/tools/boxprobe.exe --hold 4000 "$engine" "/?" >"$out" 2>/dev/null &
probe=$!
if timeout 20 xdotool search --sync --onlyvisible --name '^Error$' >/dev/null 2>&1; then
  sleep 1
  import -window root "$shot"
  echo "screenshot of the usage box: $shot"
else
  echo "the box did not appear on the screen"
fi
wait $probe || true
echo "what the engine showed:"
cat "$out"
