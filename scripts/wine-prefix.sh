#!/bin/sh
# Creates the build tree's Wine prefix ($1), as a fresh Windows would have it.
set -e
ps_build=$1
. "$(dirname "$0")/wine-env.sh"
rm -rf "$WINEPREFIX"
wineboot -i </dev/null >"$1/wineprefix.log" 2>&1
# Wine links the user's Desktop, Documents, Music and the like to the Linux
# home (or to the home itself): a test that deletes in them, or an engine
# fault that does, would reach the host's files. Each becomes a folder of
# the prefix's own, as on Windows.
for ps_link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$ps_link" ]; then rm -f "$ps_link" && mkdir "$ps_link"; fi
done
# No window manager under Xvfb: let Wine manage its windows itself, which
# spares every dialog a two-second wait.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$1/wineprefix.log" 2>&1
wineserver -k || true
