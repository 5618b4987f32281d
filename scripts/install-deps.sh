#!/bin/sh
# Installs what building and testing need on Debian 12: CMake and Ninja, the
# host compiler and GoogleTest, MinGW-w64 for the 32-bit engine with its zlib,
# Wine (32 and 64 bit), clang with libFuzzer for the fuzz targets, the 32-bit
# C and C++ libraries and zlib for the 32-bit host part (tests and fuzzers at
# the engine's width), Python for the engine's artwork script, Xvfb and the
# screenshot tools, NSIS for the benchmark, osslsigncode and openssl for
# signing installers, wixl (msitools) and widl (mingw-w64-tools) for the
# registration tests' installer package and type library. Does nothing
# when all of it is there already.
set -e
packages="cmake ninja-build g++ zlib1g-dev googletest libgtest-dev \
  g++-mingw-w64-i686-posix libz-mingw-w64-dev wine wine32:i386 wine64 \
  libtomlplusplus-dev libcli11-dev clang libclang-rt-14-dev g++-multilib lib32z1-dev \
  python3 xvfb xdotool imagemagick nsis osslsigncode openssl msitools wixl mingw-w64-tools"

missing=
for p in $packages; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "installing:$missing"
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $packages </dev/null
