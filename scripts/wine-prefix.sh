#!/bin/sh
# Creates the build tree's Wine prefix ($1), as a fresh Windows would have it.
set -e
ps_build=$1
. "$(dirname "$0")/wine-env.sh"
rm -rf "$WINEPREFIX"
wineboot -i </dev/null >"$1/wineprefix.log" 2>&1
# No window manager under Xvfb: let Wine manage its windows itself, which
# spares every dialog a two-second wait.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$1/wineprefix.log" 2>&1
wineserver -k || true
