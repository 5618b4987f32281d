#!/bin/sh
# A file in use replaced at restart, with a restart of its own Wine session:
# restart_test.sh WIN_BUILD STEPS_EXE
# Works in a fresh prefix of its own with a wineserver of its own, so the
# session the other tests share is never restarted; stops only that server.
# (A copy of the shared prefix could catch its registry half written.)
set -u
ps_build=$1
steps=$2
. "$(dirname "$0")/../../scripts/wine-env.sh"
work=$(mktemp -d /tmp/ps-restart-test.XXXXXX) || exit 1
"$(dirname "$0")/../../scripts/wine-prefix.sh" "$work" || { cat "$work/wineprefix.log"; rm -rf "$work"; exit 1; }
export WINEPREFIX="$work/wineprefix"
# The recycle bin of the second installation stays inside the test's folder.
export XDG_DATA_HOME="$work/xdg"
finish() {
  wineserver -k >/dev/null 2>&1
  rm -rf "$work"
  exit "$1"
}
# Persistent, with the daemons' output sent away (see wine-session.sh).
$ps_as_user wineserver -p </dev/null >/dev/null 2>&1
$ps_as_user wine wineboot </dev/null >"$work/wineboot.log" 2>&1
$ps_as_user wine "$steps" --gtest_brief=1 --gtest_filter=RestartTest.BeforeRestart </dev/null || finish 1
# The restart: the pending renames are carried out as at a system start.
$ps_as_user wine wineboot -r </dev/null >>"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; finish 1; }
$ps_as_user wine "$steps" --gtest_brief=1 --gtest_filter=RestartTest.AfterRestart </dev/null || finish 1
finish 0
