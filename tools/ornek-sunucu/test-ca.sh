#!/usr/bin/env bash
# Makes a throw-away CA and a server certificate for 127.0.0.1/localhost,
# signed by it, in the given folder: ca.pem, sunucu-anahtar.pem, sunucu.pem.
# RSA, not ECDSA: wine's certificate checks refuse now and then an ECDSA
# signature that is valid (seen as "signature not valid" on one fresh CA in
# a few dozen), and the Windows suite runs these tests under wine.
set -euo pipefail
d="$1"
cd "$d"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 \
  -subj "/CN=Velmora Test CA" -keyout ca-anahtar.pem -out ca.pem 2>/dev/null
openssl req -newkey rsa:2048 -nodes \
  -subj "/CN=127.0.0.1" -keyout sunucu-anahtar.pem -out sunucu.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > ek.cnf
openssl x509 -req -in sunucu.csr -CA ca.pem -CAkey ca-anahtar.pem -CAcreateserial -days 2 \
  -extfile ek.cnf -out sunucu.pem 2>/dev/null
