#!/bin/sh
# Packages from another writer whose file names leave the installation
# folder or name a device. psbuild refuses such names, so the test builds a
# harmless package without compression and rewrites one record's name in
# place (same length), with the block's and the archive's checksums made
# right again: a package that is whole by every checksum, with a name that
# must never reach the file system. psbuild verify reports it as code 111;
# the engine refuses it before writing anything of it (exit code 1620), and
# nothing appears outside the installation folder or at the device.
# Arguments: the Windows build tree, the bin folder, the source tree, a work folder.
set -eu
win=$1
bin=$2
src=$3
work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail() { echo "FAILED: $*"; exit 1; }

ps_build=$win
. "$src/scripts/wine-env.sh"
drive="$WINEPREFIX/drive_c"
n=0
# name in the package -> the name it becomes; what must not appear (under C:)
for row in 'zz\qq\x.txt|..\..\x.txt|ps-hostile-1/x.txt' \
           'zz\qq\yy\zz\users\Public\Documents\y.txt|zz\..\..\..\users\Public\Documents\y.txt|ps-hostile-2/users/Public/Documents/y.txt' \
           'nux.txt|NUL.txt|' \
           'sub\auy.txt|sub\aux.txt|' \
           'a.txt.tail|a.txt:tail|'; do
  n=$((n + 1))
  from=${row%%|*}
  rest=${row#*|}
  to=${rest%%|*}
  outside=${rest#*|}
  mkdir -p "p$n/files/$(dirname "$(printf "%s" "$from" | tr '\\' /)")"
  printf 'planted %s\r\n' "$n" >"p$n/files/$(printf "%s" "$from" | tr '\\' /)"
  cat >"p$n/project.toml" <<TOML
[product]
name = "Hostile $n"
publisher = "Parnassel Test"
version = "1.0"
install_dir = "ps-hostile-$n\\\\deep\\\\app"
uninstall_key = "PsHostile$n"
flags = ["uninstaller"]

[build]
compression = false

[[files]]
source = "files/**"
TOML
  "$bin/psbuild" build -q "p$n/project.toml" -o "p$n/setup.exe"
  python3 - "p$n/setup.exe" "$from" "$to" <<'PY'
import struct, sys
path, old, new = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
assert len(old) == len(new)
data = bytearray(open(path, "rb").read())
at = data.find(old + b"\0")
assert at > 0 and data.find(old + b"\0", at + 1) < 0, "the name is not in the package once"

def checksum(b):
    s = 0x79E2BC9D
    words = len(b) // 4
    for (w,) in struct.iter_unpack("<I", bytes(b[:words * 4])):
        s = (s + w) & 0xFFFFFFFF
    for c in b[words * 4:]:
        s = (s + (c - 256 if c > 127 else c)) & 0xFFFFFFFF
    return (s + len(b)) & 0xFFFFFFFF

# The block that holds the name: its head (stored length, checksum) lies
# before it, and its checksum is right.
block = None
for p in range(at - 8, max(0, at - (1 << 16)), -1):
    stored, sum_ = struct.unpack_from("<II", data, p)
    if 0 < stored and p + 8 + stored >= at + len(old) and p + 8 + stored <= len(data) and \
            checksum(data[p + 8:p + 8 + stored]) == sum_:
        block = p
        break
assert block is not None, "no block head before the name"
# The archive: the blocks chained before and after this one; the header
# names its length and checksum side by side.
def head_ok(p, end=None):
    if p < 0 or p + 8 > len(data):
        return False
    n, sum_ = struct.unpack_from("<II", data, p)
    return n > 0 and p + 8 + n <= len(data) and (end is None or p + 8 + n == end) and \
        checksum(data[p + 8:p + 8 + n]) == sum_

start = block
while True:
    earlier = [p for p in range(start - 8, max(-1, start - (1 << 20)), -1)
               if struct.unpack_from("<I", data, p)[0] + p + 8 == start and head_ok(p, start)]
    if not earlier:
        break
    start = earlier[0]
end = block
while head_ok(end):
    end += 8 + struct.unpack_from("<I", data, end)[0]
stored = struct.unpack_from("<I", data, block)[0]
whole = checksum(data[start:end])
archive_sum = None
for q in range(0, start - 7):
    if struct.unpack_from("<II", data, q) == (end - start, whole):
        archive_sum = q + 4
assert archive_sum is not None, "no archive checksum in the header"
data[at:at + len(old)] = new
struct.pack_into("<I", data, block + 4, checksum(data[block + 8:block + 8 + stored]))
struct.pack_into("<I", data, archive_sum, checksum(data[start:end]))
open(path, "wb").write(data)
PY
  out=$("$bin/psbuild" verify "p$n/setup.exe" 2>&1 || true)
  echo "$out" | grep -q "code 111" || fail "psbuild verify of '$to': $out"
  rm -rf "$drive/ps-hostile-$n"
  set +e
  "$src/scripts/wine-run.sh" "$win" "p$n/setup.exe" /a "/d:C:\\ps-hostile-$n\\deep\\app" 2>/dev/null
  code=$?
  set -e
  # A Linux process's status keeps the low byte of the Windows exit code.
  [ $code -eq $((1620 % 256)) ] || fail "'$to' ended with $code, not 1620 (a damaged package) as its low byte"
  [ -z "$outside" ] || [ ! -e "$drive/$outside" ] || fail "'$to' wrote $outside"
  left=$(find "$drive/ps-hostile-$n" -type f 2>/dev/null | head -n 3)
  [ -z "$left" ] || fail "'$to' left $left"
  set +e
  $ps_as_user wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PsHostile$n" >/dev/null 2>&1
  registered=$?
  set -e
  [ $registered -ne 0 ] || fail "'$to' registered the product"
  rm -rf "$drive/ps-hostile-$n"
done
echo "hostile names: $n packages refused, nothing written"
