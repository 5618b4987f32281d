#!/bin/sh
# A silent installation without any display (Wine with no X server, as in a
# container build): the background window cannot be made, and in /a that is
# no reason to stop. The files are installed, the uninstall record written,
# the log says why there was no window, and the silent uninstallation works
# the same way. The run has a Wine prefix and a wineserver of its own, booted
# without a display: Wine keeps the display its desktop first saw.
# Arguments: the bin folder, the source tree, a work folder.
set -eu
bin=$1
src=$2
work=$3
rm -rf "$work"
mkdir -p "$work/files/docs"
cd "$work"
fail() { echo "FAILED: $*"; exit 1; }

printf 'hello\r\n' >files/readme.txt
printf 'notes\r\n' >files/docs/notes.txt
cat >headless.toml <<'TOML'
[product]
name = "Headless Tool"
publisher = "Parnassel Test"
version = "1.0"
install_dir = "Headless Tool"
uninstall_key = "HeadlessTool"
flags = ["uninstaller", "show-progress", "always-write-log"]

[[files]]
source = "files/**"
TOML
"$bin/psbuild" build -q headless.toml -o setup.exe --engine "$bin/engine.exe"

unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
as_user=
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  as_user="setpriv --bounding-set -dac_override,-dac_read_search --inh-caps -dac_override,-dac_read_search"
fi
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
$as_user wineboot -i </dev/null >wineboot.log 2>&1
# The uninstall folder as Wine sees it, and the installation under it.
dir="$WINEPREFIX/drive_c/headless"
code=0
timeout 120 $as_user wine setup.exe /a '/d:C:\headless' </dev/null >install.log 2>&1 || code=$?
[ "$code" -eq 1 ] || fail "the installation ended with $code"
for f in readme.txt docs/notes.txt Uninstall.DAT uninstall.exe Install.LOG; do
  [ -f "$dir/$f" ] || fail "$f was not installed"
done
cmp -s files/docs/notes.txt "$dir/docs/notes.txt" || fail "docs/notes.txt differs"
grep -q "^No background window (error [0-9]*); installing without it" "$dir/Install.LOG" ||
  fail "the log does not say why there was no window"
tail -n 1 "$dir/Install.LOG" | tr -d '\r' | grep -qx "Installation complete" || fail "the log does not end complete"

code=0
timeout 120 $as_user wine "$dir/uninstall.exe" /a '/u:HeadlessTool' </dev/null >uninstall.log 2>&1 || code=$?
[ "$code" -eq 0 ] || fail "the uninstallation ended with $code"
# The self-removal batch takes the uninstaller and the folder once it has ended.
i=0
while [ -d "$dir" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ ! -d "$dir" ] || fail "the uninstallation left $(cd "$dir" && find . -type f | head -5)"
echo "headless installation and uninstallation: OK"
