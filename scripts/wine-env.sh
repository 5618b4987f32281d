# Sourced with ps_build set to a build tree: the environment of Wine for it.
# Our prefix lives in the build tree; Mono/Gecko prompts are kept away; the
# display is the one the session fixture chose (our own Xvfb), or the caller's.
ps_build=$(cd "$ps_build" && pwd)
export WINEPREFIX="$ps_build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
ps_state="$ps_build/wine-state"
if [ -s "$ps_state/display" ]; then
  DISPLAY=":$(cat "$ps_state/display")"
  export DISPLAY
fi
# Users are not root: as root, Wine would write into read-only files and
# folders. Wine (and its server, which opens the files) runs without root's
# right to pass over file permissions.
ps_as_user=
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  ps_as_user="setpriv --bounding-set -dac_override,-dac_read_search --inh-caps -dac_override,-dac_read_search"
fi
