#!/bin/sh
# Runs a Windows program of the build tree ($1) under its Wine prefix.
ps_build=$1
shift
. "$(dirname "$0")/wine-env.sh"
exec $ps_as_user wine "$@"
