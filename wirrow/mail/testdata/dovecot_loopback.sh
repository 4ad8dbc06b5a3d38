#!/usr/bin/env bash
# dovecot (POP3 only) on loopback for the mail tests, the demo and the
# benchmark (as root).
#   dovecot_loopback.sh start FOLDER PORT USER PASSWORD [USER PASSWORD]...
#     writes FOLDER/dovecot.conf and FOLDER/passwd (each USER with its
#     PASSWORD), makes the Maildir FOLDER/mail/USER of each owned by the mail
#     uid (nobody), starts
#     dovecot in the background on 127.0.0.1:PORT (waiting first while an
#     earlier server still holds the port), waits until it answers and
#     writes its process id to FOLDER/dovecot.pid. Its log is FOLDER/dovecot.log.
#   dovecot_loopback.sh stop FOLDER
#     stops it and waits until it has gone.
set -euo pipefail
command=${1:?usage: dovecot_loopback.sh start|stop FOLDER ...}
dir=${2:?FOLDER}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

case "$command" in
start)
  port=${3:?PORT}
  : "${4:?USER}" "${5:?PASSWORD}"
  shift 3
  uid=$(id -u nobody) gid=$(id -g nobody)
  mkdir -p "$dir/run" "$dir/state"
  for ((i = 1; i < $#; i += 2)); do
    user=${!i}
    mkdir -p "$dir/mail/$user/cur" "$dir/mail/$user/new" "$dir/mail/$user/tmp"
  done
  dir=$(cd "$dir" && pwd)
  # The mail processes run as nobody and must walk to the Maildir.
  chmod o+x "$dir" "$(dirname "$dir")"
  chmod 755 "$dir/mail"
  chown -R "$uid:$gid" "$dir/mail"
  umask 077
  : > "$dir/passwd"
  while [ $# -ge 2 ]; do
    printf '%s:{PLAIN}%s\n' "$1" "$2" >> "$dir/passwd"
    shift 2
  done
  chown root:dovecot "$dir/passwd"
  chmod 640 "$dir/passwd"
  cat > "$dir/dovecot.conf" <<CONF
base_dir = $dir/run
state_dir = $dir/state
log_path = $dir/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_failure_delay = 0
auth_mechanisms = plain
passdb {
  driver = passwd-file
  args = scheme=PLAIN $dir/passwd
}
userdb {
  driver = static
  args = uid=$uid gid=$gid home=$dir/mail/%u
}
mail_location = maildir:$dir/mail/%u
first_valid_uid = 1
first_valid_gid = 1
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $port
  }
}
# No growing delay after a failed logon: the tests fail some on purpose.
service anvil {
  chroot =
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
service stats {
  chroot =
  unix_listener stats-reader {
    mode = 0666
  }
  unix_listener stats-writer {
    mode = 0666
  }
}
CONF
  for _ in $(seq 1 600); do port_in_use "$port" || break; sleep 0.1; done
  /usr/sbin/dovecot -F -c "$dir/dovecot.conf" >"$dir/dovecot.out" 2>&1 </dev/null &
  echo $! > "$dir/dovecot.pid"
  for _ in $(seq 1 400); do
    if port_in_use "$port"; then exit 0; fi
    if ! kill -0 "$(cat "$dir/dovecot.pid")" 2>/dev/null; then
      echo "dovecot did not start:" >&2
      cat "$dir/dovecot.out" "$dir/dovecot.log" >&2 2>/dev/null || true
      exit 1
    fi
    sleep 0.025
  done
  echo "dovecot does not answer on port $port" >&2
  exit 1
  ;;
stop)
  if [ -f "$dir/dovecot.pid" ]; then
    pid=$(cat "$dir/dovecot.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/dovecot.pid"
  fi
  ;;
*)
  echo "usage: dovecot_loopback.sh start|stop FOLDER ..." >&2
  exit 2
  ;;
esac
