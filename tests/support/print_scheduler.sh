#!/usr/bin/env bash
# A private, throw-away print scheduler for the tests: one raw queue whose jobs are captured
# into files, on a Unix socket of its own in a new temporary folder. Nothing is written outside
# that folder, and nothing listens on the network.
#
#   print_scheduler.sh start            prints shell lines to eval: PRINT_SCHEDULER_DIR,
#                                       PRINT_SCHEDULER_PID, CUPS_SERVER (the socket) and
#                                       CUPS_SERVERROOT (its folder, so that no lpoptions or
#                                       client.conf of the machine counts)
#   print_scheduler.sh wait COUNT       waits until COUNT jobs have been captured (30 s at most)
#   print_scheduler.sh captured N       job N's bytes, as the printer received them
#   print_scheduler.sh title N          job N's title, as the printer was given it
#   print_scheduler.sh stop             ends the scheduler (by its recorded id) and removes the
#                                       folder
# The later commands find the scheduler through PRINT_SCHEDULER_DIR.
#
# Settings for start (environment):
#   PRINT_SCHEDULER_QUEUE    the queue's name (default: test)
#   PRINT_SCHEDULER_DEFAULT  1 (default): the queue is the scheduler's default destination
#   PRINT_SCHEDULER_NO_RAW   1: the scheduler knows no raw data type, as a driverless printer
#                            takes none, so that raw jobs are refused and plain text is taken
#   PRINT_SCHEDULER_TCP      1: it also listens on a free port of 127.0.0.1, exported as
#                            PRINT_SCHEDULER_HOST (127.0.0.1:PORT): a client there is a stranger
#                            to it, who must give a password where a queue's policy asks for one
#
# Needs cups-daemon and cups-client (Debian). Exit code 77 when they are missing.
set -euo pipefail

die() { echo "print_scheduler: $*" >&2; exit 1; }

need_dir() {
  [ -n "${PRINT_SCHEDULER_DIR:-}" ] && [ -f "$PRINT_SCHEDULER_DIR/etc/cupsd.conf" ] ||
    die "PRINT_SCHEDULER_DIR names no scheduler folder"
}

# The recorded id, while it is still the scheduler of this folder (not a process that took the
# number over).
scheduler_pid() {
  local pid
  pid=$(cat "$1/cupsd.pid" 2>/dev/null) || return 1
  [ -n "$pid" ] && tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$1/etc/cupsd.conf" || return 1
  echo "$pid"
}

running() {
  local state
  state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
  [ "${state%% *}" != Z ]
}

# The backend "capture:/FOLDER": job N's bytes go to FOLDER/job-N.prn, whole or not at all, its
# title to FOLDER/job-N.title and its options (as name=value words) to FOLDER/job-N.options. Every failure exits 1, "the job failed": the other codes ask
# the scheduler to hold the job or stop the queue.
write_backend() {
  cat > "$1" <<'EOF'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture to a folder"'; exit 0; fi
dir=${DEVICE_URI#capture:}
{
  if [ $# -ge 6 ]; then cat -- "$6"; else cat; fi > "$dir/job-$1.part" &&
    printf '%s' "$3" > "$dir/job-$1.title" &&
    printf '%s' "$5" > "$dir/job-$1.options" &&
    mv -f -- "$dir/job-$1.part" "$dir/job-$1.prn"
} || exit 1
exit 0
EOF
  # 0700: a scheduler running as root runs a backend only its owner may run as root, rather
  # than as user lp, who could not write the folder.
  chmod 0700 "$1"
}

write_config() {
  local dir=$1 port=$2
  mkdir -p "$dir"/etc "$dir"/spool "$dir"/cache "$dir"/state "$dir"/log "$dir"/out "$dir"/bin/backend
  {
    [ "$port" = 0 ] || echo "Listen 127.0.0.1:$port"
    cat <<EOF
Listen $dir/cups.sock
LogLevel debug
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
DefaultAuthType None
# A job whose backend fails is aborted and the queue goes on (by default it would stop).
ErrorPolicy abort-job
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow from 127.0.0.1
  Allow from @LOCAL
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
# For a queue made with -o printer-op-policy=locked: jobs only for a user who gives a password.
<Policy locked>
  <Limit Create-Job Print-Job Print-URI Validate-Job Send-Document>
    AuthType Basic
    Require user cheatfolio-nobody
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  } > "$dir/etc/cupsd.conf"
  {
    echo "ServerRoot $dir/etc"
    echo "RequestRoot $dir/spool"
    echo "CacheDir $dir/cache"
    echo "StateDir $dir/state"
    echo "AccessLog $dir/log/access_log"
    echo "ErrorLog $dir/log/error_log"
    echo "PageLog $dir/log/page_log"
    # Without it a scheduler running as root rewrites the machine's printcap.
    echo "Printcap $dir/state/printcap"
    echo "ServerBin $dir/bin"
    [ "${PRINT_SCHEDULER_NO_RAW:-0}" != 1 ] || echo "DataDir $dir/data"
  } > "$dir/etc/cups-files.conf"
  # The machine's programs, and the capture backend beside its backends.
  local entry
  for entry in /usr/lib/cups/*; do
    [ "$(basename "$entry")" = backend ] || ln -s "$entry" "$dir/bin/"
  done
  for entry in /usr/lib/cups/backend/*; do [ -e "$entry" ] && ln -s "$entry" "$dir/bin/backend/"; done
  write_backend "$dir/bin/backend/capture"
  if [ "${PRINT_SCHEDULER_NO_RAW:-0}" = 1 ]; then
    # The machine's data, but types without application/vnd.cups-raw (its rule runs on over the
    # lines that end in a backslash).
    mkdir -p "$dir/data/mime"
    for entry in /usr/share/cups/*; do
      [ "$(basename "$entry")" = mime ] || ln -s "$entry" "$dir/data/"
    done
    awk '/^application\/vnd\.cups-raw/ { skip = 1 } !skip { print } skip && !/\\$/ { skip = 0 }' \
      /usr/share/cups/mime/mime.types > "$dir/data/mime/mime.types"
  fi
}

cmd_start() {
  local dir queue pid="" i
  command -v lpadmin >/dev/null && command -v lpstat >/dev/null && [ -x /usr/sbin/cupsd ] || {
    echo "the print tests need Debian's cups-daemon and cups-client" >&2
    exit 77
  }
  queue=${PRINT_SCHEDULER_QUEUE:-test}
  dir=$(mktemp -d "${TMPDIR:-/tmp}/print-scheduler.XXXXXX")
  dir=$(cd "$dir" && pwd -P)
  # A Unix socket's path holds 108 bytes at most.
  [ ${#dir} -le 90 ] || { rm -rf "$dir"; die "folder name too long for a socket: $dir"; }
  # The scheduler's helpers may run as user lp, and must reach the spool inside.
  chmod 0755 "$dir"
  local tries port
  for tries in 1 2 3 4 5; do
    port=0
    if [ "${PRINT_SCHEDULER_TCP:-0}" = 1 ]; then
      port=$((20000 + RANDOM % 40000))
      ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || continue
    fi
    rm -rf "${dir:?}/etc" "${dir:?}/log" "${dir:?}/bin" "${dir:?}/data"
    write_config "$dir" "$port"
    /usr/sbin/cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null >>"$dir/log/cupsd.out" 2>&1 &
    pid=$!
    echo "$pid" > "$dir/cupsd.pid"
    for i in $(seq 1 200); do
      running "$pid" || break
      lpstat -h "$dir/cups.sock" -r 2>/dev/null | grep -q 'is running' && break
      sleep 0.05
    done
    if ! running "$pid" || ! lpstat -h "$dir/cups.sock" -r 2>/dev/null | grep -q 'is running'; then
      tail -n 20 "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
      PRINT_SCHEDULER_DIR=$dir cmd_stop
      die "the scheduler did not start"
    fi
    # The port must be its own: a scheduler that could not take it still answers on the socket.
    grep -q "Unable to bind\|Unable to open listen socket" "$dir/log/error_log" || break
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
  done
  [ -n "$pid" ] || { PRINT_SCHEDULER_DIR=$dir cmd_stop; die "found no free port"; }
  # -E after -p enables the queue and lets it accept jobs (before -p it asks for encryption).
  if ! lpadmin -h "$dir/cups.sock" -p "$queue" -E -v "capture:$dir/out" -m raw 2>"$dir/log/lpadmin.err" ||
     { [ "${PRINT_SCHEDULER_DEFAULT:-1}" = 1 ] && ! lpadmin -h "$dir/cups.sock" -d "$queue"; }; then
    cat "$dir/log/lpadmin.err" >&2
    PRINT_SCHEDULER_DIR=$dir cmd_stop
    die "lpadmin could not make the queue"
  fi
  echo "export PRINT_SCHEDULER_DIR='$dir'"
  echo "export PRINT_SCHEDULER_PID=$pid"
  echo "export CUPS_SERVER='$dir/cups.sock'"
  echo "export CUPS_SERVERROOT='$dir/etc'"
  [ "$port" = 0 ] || echo "export PRINT_SCHEDULER_HOST='127.0.0.1:$port'"
}

cmd_wait() {
  need_dir
  local i
  for i in $(seq 1 600); do
    [ "$(find "$PRINT_SCHEDULER_DIR/out" -name 'job-*.prn' | wc -l)" -ge "$1" ] && return 0
    sleep 0.05
  done
  echo "print_scheduler: fewer than $1 jobs captured; the scheduler's log:" >&2
  grep -E '^[EW] ' "$PRINT_SCHEDULER_DIR/log/error_log" | tail -n 10 >&2 || true
  return 1
}

cmd_captured() { need_dir; cat -- "$PRINT_SCHEDULER_DIR/out/job-$1.prn"; }
cmd_title() { need_dir; cat -- "$PRINT_SCHEDULER_DIR/out/job-$1.title"; }

cmd_stop() {
  need_dir
  local pid i
  if pid=$(scheduler_pid "$PRINT_SCHEDULER_DIR"); then
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 1 100); do running "$pid" || break; sleep 0.05; done
    if running "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  fi
  # Only the scheduler's folder, which start made.
  case $PRINT_SCHEDULER_DIR in */print-scheduler.*) rm -rf -- "$PRINT_SCHEDULER_DIR" ;; esac
}

case ${1:-} in
  start) cmd_start ;;
  wait) cmd_wait "${2:?COUNT}" ;;
  captured) cmd_captured "${2:?JOB}" ;;
  title) cmd_title "${2:?JOB}" ;;
  stop) cmd_stop ;;
  *) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 64 ;;
esac
