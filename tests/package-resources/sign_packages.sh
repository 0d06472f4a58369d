#!/usr/bin/env bash
# Makes the signed packages that the package-resource tests start: a package signed after
# packing, and a package made from a runtime signed before packing. The certificate is made
# here with openssl and lives only in the output folder.
#
#   sign_packages.sh RUNNER VYNPACK.exe RUNTIME.exe OUTPUT_DIR
#
# RUNNER runs a Windows program of the tree (its test emulator), in the tree's own Wine prefix.
# Fails when signing, verifying or packing fails, or when packing a signed runtime gives no note.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
runner=$1 vynpack=$2 runtime=$3 out=$4
rm -rf "$out"
mkdir -p "$out"
cd "$out"

# Windows programs see the host's files under drive Z:.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
pack() {  # project, runtime, output; prints vynpack's messages
  "$runner" "$vynpack" build "$(winpath "$out/$1")" --runtime "$(winpath "$2")" \
    -o "$(winpath "$out/$3")" 2>&1 </dev/null
}

# A SWF 9 movie of one empty frame.
printf 'FWS\x09\x0f\x00\x00\x00\x00\x00\x0c\x01\x00\x00\x00' > movie.swf
for name in signed-after from-signed; do
  cat > "$name.json" <<JSON
{"applicationTitle": "Signed $name", "forms": [{"name": "main", "title": "Form of $name", "width": 240,
 "height": 160, "visibleAtStart": true, "movie": "movie.swf"}]}
JSON
done

openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=vyn test signer" >/dev/null 2>&1
sign() { osslsigncode sign -certs cert.pem -key key.pem -n "vyn test" -in "$1" -out "$2" >/dev/null; }
verify() { osslsigncode verify -CAfile cert.pem -in "$1" >"$1.verify.txt" 2>&1 || { cat "$1.verify.txt"; false; }; }

# Signed after packing: the signature follows the payload, and it verifies.
pack signed-after.json "$runtime" unsigned.exe
sign unsigned.exe signed-after.exe
verify signed-after.exe

# Packed from a signed runtime: the signature is dropped with a note.
sign "$runtime" signed-runtime.exe
verify signed-runtime.exe
messages=$(pack from-signed.json "$out/signed-runtime.exe" from-signed.exe)
echo "$messages"
grep -q 'note: .*the runtime is signed' <<<"$messages" || { echo "no note about the dropped signature"; exit 1; }
if osslsigncode verify -CAfile cert.pem -in from-signed.exe >/dev/null 2>&1; then
  echo "from-signed.exe still claims a signature"; exit 1
fi
rm -f key.pem
echo "signed packages ready in $out"
