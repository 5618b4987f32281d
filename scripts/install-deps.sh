#!/bin/sh
# Installs what building and testing need on Debian 12: CMake and Ninja, the
# host compiler and GoogleTest, MinGW-w64 for the 32-bit engine with its zlib,
# Wine (32 and 64 bit), clang with libFuzzer for the fuzz targets, the 32-bit
# C and C++ libraries and zlib for the 32-bit host part (tests and fuzzers at
# the engine's width), Python for the engine's artwork script, Xvfb and the
# screenshot tools, NSIS for the benchmark, osslsigncode and openssl for
# signing installers, wixl (msitools) and widl (mingw-w64-tools) for the
# registration tests' installer package and type library; libdeflate for
# the builder, and its source package for the Windows builder (Debian has
# no MinGW build of it); the locales the tests run Wine under (Russian,
# Japanese, Chinese, German: the ANSI code pages 1251, 932, 936, 1252).
# Does nothing when all of it is there already.
set -e
packages="cmake ninja-build g++ zlib1g-dev googletest libgtest-dev \
  g++-mingw-w64-i686-posix libz-mingw-w64-dev wine wine32:i386 wine64 \
  libtomlplusplus-dev libcli11-dev libdeflate-dev dpkg-dev clang libclang-rt-14-dev g++-multilib lib32z1-dev \
  locales python3 python3-yaml xvfb xdotool imagemagick fonts-wine nsis osslsigncode openssl msitools wixl mingw-w64-tools"

missing=
for p in $packages; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing="$missing $p"
done
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

if [ -n "$missing" ]; then
  echo "installing:$missing"
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $packages </dev/null
fi

# Wine takes the system code page from LANG, and a locale the C library
# lacks leaves it at the default one.
ps_locales="de_DE.UTF-8 ja_JP.UTF-8 ru_RU.UTF-8 zh_CN.UTF-8"
missing_locales=
for l in $ps_locales; do
  locale -a | grep -qix "$(echo "$l" | sed 's/UTF-8/utf8/')" || missing_locales="$missing_locales $l"
done
if [ -n "$missing_locales" ]; then
  echo "generating the locales:$missing_locales"
  for l in $missing_locales; do
    $sudo sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
  done
  $sudo locale-gen </dev/null
fi

# The source of the libdeflate that is installed, where the Windows part's
# build looks for it. apt checks the package against the signed index of the
# machine's own Debian archives, asked here for their sources.
deflate_src=/usr/local/src/libdeflate
version=$(dpkg-query -W -f='${source:Version}' libdeflate-dev)
[ -f "$deflate_src/.version" ] && [ "$(cat "$deflate_src/.version")" = "$version" ] && exit 0
echo "fetching the source of libdeflate $version"
work=$(mktemp -d)
trap '$sudo rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/parts" "$work/get"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  if [ -f "$f" ]; then sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f"; fi
done >"$work/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  if [ -f "$f" ]; then sed 's/^Types:.*$/Types: deb-src/' "$f" >"$work/parts/${f##*/}"; fi
done
chmod -R a+rwX "$work"
apt="-o Dir::Etc::SourceList=$work/sources.list -o Dir::Etc::SourceParts=$work/parts -o Dir::State::Lists=$work/lists"
$sudo apt-get $apt update </dev/null
(cd "$work/get" && $sudo apt-get $apt source --download-only "libdeflate=$version" </dev/null)
# Unpacked with Debian's own patches, as the installed library was built
# (apt has checked the files already).
$sudo rm -rf "$deflate_src"
$sudo mkdir -p "${deflate_src%/*}"
$sudo dpkg-source --no-check -x "$work"/get/libdeflate_*.dsc "$deflate_src" </dev/null
echo "$version" | $sudo tee "$deflate_src/.version" >/dev/null
