#!/bin/sh
# The main job: builds the engine and the builder, makes the sample product's
# installer (examples/hello) and installs it silently under Wine into a folder
# with a space in its name. It also shows the engine's usage box. On a machine
# without a display Wine runs under our own Xvfb; the box is then saved as a
# screenshot and its text printed here. The build's own output goes to
# build/demo/build.log and is shown only when the build fails.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
mkdir -p build/demo
log=build/demo/build.log
echo "building the engine and psbuild (the build's output: $log)"
if ! { cmake --preset ci && cmake --build --preset ci; } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "the build failed; the whole output is in $log"
  exit 1
fi
win=build/win
engine=build/bin/engine.exe
echo "built $engine ($(wc -c <"$engine") bytes) and build/bin/psbuild"
[ -f "$win/wineprefix.stamp" ] || scripts/wine-prefix.sh "$win" >>"$log" 2>&1

setup=build/demo/hello-setup.exe
echo "making the sample's installer: psbuild build examples/hello/hello.toml -o $setup"
build/bin/psbuild build examples/hello/hello.toml -o "$setup"
build/bin/psbuild verify "$setup"

had_display=${DISPLAY:-}
scripts/wine-session.sh display-start "$win" >>"$log"
trap 'scripts/wine-session.sh wine-stop "$win"; scripts/wine-session.sh display-stop "$win"' EXIT
scripts/wine-session.sh wine-start "$win" >>"$log"
ps_build=$win
. scripts/wine-env.sh

# The sample, installed silently into a folder of its own. Wine quotes each
# argument its own way, which the engine does not read; a batch file hands
# the command line over as typed, quotes and all.
target='C:\Parnassel Demo\Hello'
installed="$WINEPREFIX/drive_c/Parnassel Demo/Hello"
rm -rf "$installed"
cp "$setup" "$WINEPREFIX/drive_c/hello-setup.exe"
printf '@echo off\r\nC:\\hello-setup.exe /a /d:"%s"\r\nexit %%errorlevel%%\r\n' "$target" >"$WINEPREFIX/drive_c/install-hello.bat"
echo "installing the sample silently: hello-setup.exe /a /d:\"$target\" (through C:\\install-hello.bat)"
set +e
scripts/wine-run.sh "$win" cmd /c 'C:\install-hello.bat' 2>/dev/null
echo "the installer ended with exit code $? (1 also after a finished installation)"
set -e
log_file="$installed/uninstall/Install.LOG"
if [ -f "$log_file" ] && [ "$(tail -n 1 "$log_file" | tr -d '\r')" = "Installation complete" ]; then
  echo "Install.LOG ends with \"Installation complete\": the installation finished. Installed files:"
  (cd "$installed" && find . -type f | sort | sed 's/^/  /')
  echo "Install.LOG:"
  tr -d '\r' <"$log_file" | sed 's/^/  /'
else
  echo "the installation did not finish (no Install.LOG ending with \"Installation complete\")"
fi

# The wizard. With a display the person clicks through it; without one the
# GUI test of the sample drives it page by page and pictures each page, and
# a few of the pictures become the README's gallery (docs/gallery).
if [ -n "$had_display" ]; then
  echo "the sample's wizard opens on your screen: click through it"
  set +e
  scripts/wine-run.sh "$win" "$setup" '/d:C:\ParnasselDemo\Hello Wizard' 2>/dev/null
  echo "the wizard ended with exit code $?"
  set -e
else
  echo "driving the sample's wizard page by page under Xvfb, in its three layouts"
  set +e
  scripts/wine-run.sh "$win" "$win/tests-bin/e2e_wizard.exe" --gtest_brief=1 \
    --gtest_filter='*SampleProductPageByPage*:*SamplePagesInThePlainAndBandLayouts*:*ProgressWindowInEachLayoutAndPlace*' \
    >build/demo/wizard-run.txt 2>&1
  echo "the wizard's drive ended with $? (0: every page behaved)"
  set -e
  for shot in build/screenshots/sample-*.png; do
    [ -f "$shot" ] && cp "$shot" "build/demo/wizard-${shot##*/sample-}"
  done
  echo "pictures of the wizard's pages: $(ls build/demo/wizard-*.png 2>/dev/null | tr '\n' ' ')"
  # The README's gallery: a few of them, in 256 colours to stay small.
  mkdir -p docs/gallery
  shots=build/screenshots
  for pair in language-panel:sample-language license-panel:sample-license choosedir-panel:sample-choosedir \
    summary-panel:sample-summary language-plain:sample-plain-language greeting-plain:sample-plain-greeting \
    choosedir-plain:sample-plain-choosedir language-band:sample-band-language license-band:sample-band-license \
    choosedir-band:sample-band-choosedir progress:progress-panel box:sample-uninstall-question; do
    [ -f "$shots/${pair#*:}.png" ] && convert "$shots/${pair#*:}.png" -strip -colors 256 "PNG8:docs/gallery/${pair%%:*}.png"
  done
  [ -f "$shots/background.png" ] && convert "$shots/background.png" -resize 50% -strip -colors 256 PNG8:docs/gallery/background.png
  echo "the gallery in docs/gallery: $(du -ch docs/gallery/*.png 2>/dev/null | tail -n 1 | cut -f 1)"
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
sed 's/^/  /' "$out"
echo "results: the installer $setup, the installed sample in $installed, the build's output in $log"
