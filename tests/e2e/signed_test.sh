#!/bin/sh
# Signed installers: psbuild build --sign (osslsigncode) with a throw-away
# certificate, from a PKCS#12 and from a PEM key. Each must pass osslsigncode
# verify and psbuild verify, and install silently under Wine. Two settings
# cannot go with a signature, which is added at the file's end and written
# into the PE header: the engine's self-check (verify-engine-image, code 40)
# covers that header, and an archive at the end of the file is found by the
# file's end (code 46). psbuild refuses both with a sentence, and installers
# signed behind its back show why.
# Arguments: the Windows build tree, the bin folder, the source tree, a work folder.
set -eu
win=$1
bin=$2
src=$3
work=$4
for tool in openssl osslsigncode; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"
cd "$work"
psbuild="$bin/psbuild"
fail() { echo "FAILED: $*"; exit 1; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 -subj /CN=ParnasselTest \
  >openssl.log 2>&1
printf 'throw-away' >pass.txt
openssl pkcs12 -export -out key.p12 -inkey key.pem -in cert.pem -passout file:pass.txt >>openssl.log 2>&1

"$psbuild" build -q "$src/examples/hello/hello.toml" -o p12.exe --sign key.p12 --sign-password-file pass.txt
"$psbuild" new pem >/dev/null
"$psbuild" build -q pem/project.toml -o pem.exe --sign key.pem --sign-cert cert.pem

ps_build=$win
. "$src/scripts/wine-env.sh"
n=0
for setup in p12.exe pem.exe; do
  n=$((n + 1))
  osslsigncode verify -CAfile cert.pem -in "$setup" >verify-$n.log 2>&1 || { cat verify-$n.log; fail "osslsigncode verify $setup"; }
  "$psbuild" verify "$setup" | grep -q ': OK (' || fail "psbuild verify $setup"
  dir="$WINEPREFIX/drive_c/ps-signed-$n"
  rm -rf "$dir"
  set +e
  "$src/scripts/wine-run.sh" "$win" "$setup" /a "/d:C:\\ps-signed-$n" 2>/dev/null
  code=$?
  set -e
  [ $code -eq 1 ] || fail "$setup ended with $code, not 1"
  log=$(find "$dir" -name Install.LOG | head -n 1)
  [ -n "$log" ] || fail "$setup wrote no Install.LOG"
  [ "$(tail -n 1 "$log" | tr -d '\r')" = "Installation complete" ] || { cat "$log"; fail "$setup did not finish"; }
  rm -rf "$dir"
done

# What cannot go with a signature: refused, with the reason.
"$psbuild" new checked >/dev/null
sed -i 's/^flags = \[/flags = ["verify-engine-image", /' checked/project.toml
"$psbuild" new at-end >/dev/null
printf '\n[build]\narchive_at_end = true\n' >>at-end/project.toml
for case in "checked:\"verify-engine-image\" cannot be used with --sign:40" \
            "at-end:build.archive_at_end: a signed installer keeps its archive in the section:46"; do
  name=${case%%:*}
  rest=${case#*:}
  sentence=${rest%:*}
  code=${rest##*:}
  set +e
  out=$("$psbuild" build $name/project.toml -o $name.exe --sign key.pem --sign-cert cert.pem 2>&1)
  rc=$?
  set -e
  [ $rc -eq 1 ] || fail "--sign with $name ended with $rc"
  echo "$out" | grep -qF "$sentence" || fail "no sentence for $name: $out"
  [ ! -e $name.exe ] || fail "$name.exe was written"
  # Unsigned it is accepted; signed afterwards, the engine stops with its code.
  "$psbuild" build -q $name/project.toml -o $name.exe
  "$psbuild" verify $name.exe | grep -q ': OK (' || fail "unsigned $name.exe"
  osslsigncode sign -certs cert.pem -key key.pem -in $name.exe -out $name-signed.exe >/dev/null
  set +e
  out=$("$psbuild" verify $name-signed.exe)
  set -e
  echo "$out" | grep -q "code $code" || fail "$name signed afterwards: $out"
done
echo "signed installers verified and installed; the settings that cannot be signed are refused"
