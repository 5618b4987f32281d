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
