#!/usr/bin/env bash
# vsftpd on loopback for the FTP tests, the demo and the benchmark (as root).
#   vsftpd_loopback.sh start FOLDER PORT USER PASSWORD [CERT KEY]
#     makes (or updates) the local account USER with PASSWORD, writes
#     FOLDER/vsftpd.conf (FTPS offered when CERT and KEY are given), starts
#     vsftpd in the background on 127.0.0.1:PORT, waits until it answers and
#     writes its process id to FOLDER/vsftpd.pid. The protocol log is
#     FOLDER/vsftpd.log.
#   vsftpd_loopback.sh stop FOLDER
set -euo pipefail
command=${1:?usage: vsftpd_loopback.sh start|stop FOLDER ...}
dir=${2:?FOLDER}

case "$command" in
start)
  port=${3:?PORT} user=${4:?USER} pass=${5:?PASSWORD} cert=${6:-} key=${7:-}
  mkdir -p "$dir/empty"
  chown root:root "$dir/empty"
  chmod 755 "$dir/empty"
  if ! id "$user" >/dev/null 2>&1; then
    useradd -m -s /bin/bash "$user" 2>/dev/null || id "$user" >/dev/null
  fi
  echo "$user:$pass" | chpasswd
  cat > "$dir/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
pasv_enable=YES
pasv_address=127.0.0.1
port_enable=YES
connect_from_port_20=NO
seccomp_sandbox=NO
secure_chroot_dir=$dir/empty
pam_service_name=vsftpd
vsftpd_log_file=$dir/vsftpd.log
xferlog_file=$dir/xferlog
log_ftp_protocol=YES
dual_log_enable=YES
CONF
  if [ -n "$cert" ]; then
    cat >> "$dir/vsftpd.conf" <<CONF
ssl_enable=YES
rsa_cert_file=$cert
rsa_private_key_file=$key
force_local_logins_ssl=NO
force_local_data_ssl=NO
ssl_ciphers=HIGH
CONF
  fi
  # vsftpd writes its start-up errors to descriptor 0.
  /usr/sbin/vsftpd "$dir/vsftpd.conf" 0<>"$dir/vsftpd.out" >>"$dir/vsftpd.out" 2>&1 &
  echo $! > "$dir/vsftpd.pid"
  for _ in $(seq 1 200); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then exit 0; fi
    if ! kill -0 "$(cat "$dir/vsftpd.pid")" 2>/dev/null; then
      echo "vsftpd did not start:" >&2
      cat "$dir/vsftpd.out" >&2
      exit 1
    fi
    sleep 0.025
  done
  echo "vsftpd does not answer on port $port" >&2
  exit 1
  ;;
stop)
  if [ -f "$dir/vsftpd.pid" ]; then
    pid=$(cat "$dir/vsftpd.pid")
    # The listener keeps no state worth a clean exit, and ignores SIGTERM
    # while it waits for connections.
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/vsftpd.pid"
  fi
  ;;
*)
  echo "usage: vsftpd_loopback.sh start|stop FOLDER ..." >&2
  exit 2
  ;;
esac
