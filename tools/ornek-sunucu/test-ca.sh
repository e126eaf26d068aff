#!/usr/bin/env bash
# Makes a throw-away CA and a server certificate for 127.0.0.1/localhost,
# signed by it, in the given folder: ca.pem, sunucu-anahtar.pem, sunucu.pem.
set -euo pipefail
d="$1"
cd "$d"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj "/CN=Velmora Test CA" -keyout ca-anahtar.pem -out ca.pem 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -subj "/CN=127.0.0.1" -keyout sunucu-anahtar.pem -out sunucu.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > ek.cnf
openssl x509 -req -in sunucu.csr -CA ca.pem -CAkey ca-anahtar.pem -CAcreateserial -days 2 \
  -extfile ek.cnf -out sunucu.pem 2>/dev/null
