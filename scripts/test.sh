#!/bin/sh
# Builds both parts and runs every test: the host's natively, the Windows
# part's under Wine (in a prefix inside build/, with our own Xvfb when there is
# no display). Exits non-zero on any failure.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL
exec cmake --workflow --preset ci
