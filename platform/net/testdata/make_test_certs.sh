#!/usr/bin/env bash
# Makes the certificates that the TLS tests, the FTP tests, the demo and the
# benchmark use, with the openssl command line, in the folder given:
#   ca.pem ca.key            a test CA
#   server.pem server.key    for DNS:localhost and IP:127.0.0.1, signed by the CA
#   wrong.pem wrong.key      for DNS:wrong.example only
#   expired.pem expired.key  for localhost, valid only in January 2020
#   clientuse.pem/.key       for localhost but for client authentication only
#   client.pem client.key    a client certificate signed by the CA
#   other-ca.pem             another CA that signed none of them
set -euo pipefail
out=${1:?usage: make_test_certs.sh FOLDER}
mkdir -p "$out"
cd "$out"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

ca() {  # ca NAME CN
  key "$1.key"
  openssl req -x509 -new -key "$1.key" -out "$1.pem" -days 3650 -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

leaf() {  # leaf NAME CN SAN EKU
  key "$1.key"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=$2" 2>/dev/null
  printf 'subjectAltName=%s\nextendedKeyUsage=%s\nbasicConstraints=CA:FALSE\n' "$3" "$4" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 825 \
    -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

ca ca "Zov Test CA"
ca other-ca "Zov Other CA"
rm -f other-ca.key
leaf server localhost "DNS:localhost,IP:127.0.0.1" serverAuth
leaf wrong wrong.example "DNS:wrong.example" serverAuth
leaf clientuse localhost "DNS:localhost,IP:127.0.0.1" clientAuth
leaf client "Zov Test Client" "DNS:client.invalid" clientAuth

# The expired certificate needs dates in the past: "openssl ca" with a
# minimal configuration of its own.
key expired.key
openssl req -new -key expired.key -out expired.csr -subj "/CN=localhost" 2>/dev/null
mkdir -p ca-db
: > ca-db/index.txt
echo 1000 > ca-db/serial
cat > ca-db/ca.cnf <<CNF
[ ca ]
default_ca = test_ca
[ test_ca ]
dir = ca-db
database = ca-db/index.txt
serial = ca-db/serial
new_certs_dir = ca-db
certificate = ca.pem
private_key = ca.key
default_md = sha256
policy = any
copy_extensions = none
x509_extensions = server_ext
[ any ]
commonName = supplied
[ server_ext ]
subjectAltName = DNS:localhost,IP:127.0.0.1
extendedKeyUsage = serverAuth
basicConstraints = CA:FALSE
CNF
openssl ca -batch -config ca-db/ca.cnf -in expired.csr -out expired.pem \
  -startdate 20200101000000Z -enddate 20200102000000Z -notext >/dev/null 2>&1
rm -rf ca-db expired.csr ca.srl
chmod 600 ./*.key
