#!/usr/bin/env bash
# OpenSSH's sshd on loopback for the SFTP tests, the demo and the benchmark
# (as root).
#   sshd_loopback.sh start FOLDER PORT USER PASSWORD
#     makes (or updates) the local account USER with PASSWORD, a host key
#     FOLDER/host_key (kept when it exists, so a restart keeps the server's
#     identity), writes FOLDER/sshd_config, starts sshd in the background on
#     127.0.0.1:PORT, waits until it answers and writes its process id to
#     FOLDER/sshd.pid. Its messages go to FOLDER/sshd.log.
#   sshd_loopback.sh stop FOLDER
set -euo pipefail
command=${1:?usage: sshd_loopback.sh start|stop FOLDER ...}
dir=${2:?FOLDER}

case "$command" in
start)
  port=${3:?PORT} user=${4:?USER} pass=${5:?PASSWORD}
  mkdir -p "$dir"
  if ! id "$user" >/dev/null 2>&1; then
    useradd -m -s /bin/bash "$user" 2>/dev/null || id "$user" >/dev/null
  fi
  echo "$user:$pass" | chpasswd
  # sshd refuses to start without its privilege separation folder.
  mkdir -p /run/sshd
  chmod 755 /run/sshd
  if [ ! -f "$dir/host_key" ]; then
    ssh-keygen -q -t ed25519 -N '' -C "zov test host" -f "$dir/host_key" </dev/null
  fi
  cat > "$dir/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $dir/host_key
PidFile $dir/sshd.daemon.pid
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
StrictModes no
AllowUsers $user
MaxStartups 100:30:200
MaxSessions 50
Subsystem sftp internal-sftp
CONF
  # sshd re-executes itself and so needs its absolute path.
  /usr/sbin/sshd -D -e -f "$dir/sshd_config" </dev/null >>"$dir/sshd.log" 2>&1 &
  echo $! > "$dir/sshd.pid"
  for _ in $(seq 1 400); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then exit 0; fi
    if ! kill -0 "$(cat "$dir/sshd.pid")" 2>/dev/null; then
      echo "sshd did not start:" >&2
      cat "$dir/sshd.log" >&2
      exit 1
    fi
    sleep 0.025
  done
  echo "sshd does not answer on port $port" >&2
  exit 1
  ;;
stop)
  if [ -f "$dir/sshd.pid" ]; then
    pid=$(cat "$dir/sshd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 200); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.01
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/sshd.pid"
  fi
  ;;
*)
  echo "usage: sshd_loopback.sh start|stop FOLDER ..." >&2
  exit 2
  ;;
esac
