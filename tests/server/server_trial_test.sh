#!/usr/bin/env bash
# The one-machine trial of docs/record-server.md, run as written:
# without a display, or with one that does not answer, it says so and starts
# nothing; with one,
# `tools/server-trial DIR` starts a record server and the menu of two
# workstations on it, each told where it stands and what its captions carry;
# the server stays while the menus end (as they do at every hand-over to a
# program) until Enter is pressed, and its data stays after it has stopped:
# the next trial says that it goes on with it, and does.
#
#   server_trial_test.sh SOURCE_DIR BUILD_DIR
#
# Everything it starts is stopped on the way out, however the test ends.
set -euo pipefail
src=$1
export BRQ_BUILD_DIR=$2 QT_QPA_PLATFORM=offscreen
admin=$BRQ_BUILD_DIR/brqadmin
work=$(mktemp -d /tmp/brq-trial-test.XXXXXX)
chmod 755 "$work"  # run as root, the server runs as the system user postgres
trial=$work/trial
data=/D/BRQDAT/BRQ/BRQ-DATA.BTR
trialpid=""

fail() {
  echo "FAILED: $*" >&2
  echo "--- the trial said:" >&2
  [ ! -f "$work/out" ] || cat "$work/out" >&2
  exit 1
}

# The processes of workstation N of this trial (their environment names it
# and this trial's server).
workstation() {
  local e
  # One pass over the processes for the workstation's line, then its server
  # on those found: cheap however many processes a busy machine runs.
  for e in $(grep -lzx "BRQ_WORKSTATION=Workstation $1" /proc/[0-9]*/environ 2>/dev/null); do
    if grep -qz "^BRQ_RECORD_SERVER=host=$trial/server " "$e" 2>/dev/null; then
      e=${e#/proc/}
      echo "${e%/environ}"
    fi
  done
}

# Whether the environment of process PID holds the line given.
has() { { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | grep -qx "$2"; }

cleanup() {
  local pid
  for n in 1 2; do for pid in $(workstation $n); do kill -9 "$pid" 2>/dev/null || true; done; done
  if [ -n "$trialpid" ]; then kill -TERM "$trialpid" 2>/dev/null || true; wait "$trialpid" 2>/dev/null || true; fi
  "$src/tools/record-server" stop --remove "$trial/server" || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until COMMAND succeeds, looking again every 0.2 s; the bound (the
# one ctest gives the test, BRQ_TEST_HANG_BOUND seconds of the clock: a
# third of its limit; 10 minutes when run by hand) only turns a hang into a
# failure that says what it waited for.
hang_bound=${BRQ_TEST_HANG_BOUND:-600}
await() {
  local what=$1 until=$((SECONDS + hang_bound))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || fail "waited $hang_bound s for $what"
    sleep 0.2
  done
}

setting="host=$trial/server user=brq dbname=postgres"
answers() { BRQ_RECORD_SERVER=$setting "$admin" stat "$data" >/dev/null 2>&1; }
ready() {
  gone "$trialpid" && fail "the trial ended before it was ready"
  grep -q "runs until you press Enter" "$work/out"
}
# Workstation N's menu: its process once the start script has become the menu.
menu() { local pid; for pid in $(workstation "$1"); do [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = BRQMENYN.EXE ] && echo "$pid"; done; }
both_menus() { [ -n "$(menu 1)" ] && [ -n "$(menu 2)" ]; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# The trial, its input a pipe this test holds open: Enter is a line on it.
start_trial() {
  rm -f "$work/in"
  mkfifo "$work/in"
  exec 3<>"$work/in"
  "$src/tools/server-trial" "$trial" <"$work/in" >"$work/out" 2>&1 &
  trialpid=$!
  await "the trial to be ready" ready
  await "both menus" both_menus
}

# Without a display the trial says so in one line and starts nothing: no
# server, no workstation, no folder.
for platform in "" QT_QPA_PLATFORM=xcb; do
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $platform "$src/tools/server-trial" "$trial" \
    </dev/null 2>&1) && fail "the trial went on without a display ($platform): $said"
  [ "$said" = "tools/server-trial: the trial needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set): run it on the desktop, or try it with xvfb-run tools/server-trial" ] ||
    fail "without a display ($platform) the trial said: $said"
  [ ! -e "$trial" ] || fail "the trial made $trial without a display ($platform)"
done
# The same where DISPLAY names a display that does not answer: a number no
# X server of this machine has (no socket, no lock file).
n=150
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
for platform in "" QT_QPA_PLATFORM=xcb; do
  said=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:$n $platform "$src/tools/server-trial" "$trial" \
    </dev/null 2>&1) && fail "the trial went on with the display :$n, which does not answer ($platform): $said"
  [ "$said" = "tools/server-trial: the trial needs a graphical session, and the X display DISPLAY=:$n does not answer: run it on the desktop, or try it with xvfb-run tools/server-trial" ] ||
    fail "with the display :$n, which does not answer ($platform), the trial said: $said"
  [ ! -e "$trial" ] || fail "the trial made $trial with a display that does not answer ($platform)"
done

start_trial
grep -q "^A new record server in $trial/server, with the registers of the demo installation\.$" "$work/out" ||
  fail "no word of a new server"
for n in 1 2; do
  side=$([ $n = 1 ] && echo left || echo right)
  pid=$(menu $n)
  has "$pid" "BRQ_WORKSTATION_SIDE=$side" || fail "workstation $n is not put at the $side"
done
answers || fail "the record server does not answer"

# Both menus end (as at a hand-over): the server stays, and the registers
# can be read and written.
for n in 1 2; do for pid in $(workstation $n); do kill -TERM "$pid"; done; done
for n in 1 2; do await "workstation $n's menu to end" test -z "$(workstation $n)"; done
answers || fail "the record server went with the menus"
printf 'XX01\n' | BRQ_RECORD_SERVER=$setting "$admin" import "$data" >/dev/null || fail "no record written"

# Enter: the server stops; its data stays.
echo >&3
await "the trial to end" gone "$trialpid"
wait "$trialpid" || fail "the trial ended with $?"
trialpid=""
grep -q "The record server has stopped; its data stays in $trial/server." "$work/out" || fail "no word of the stop"
answers && fail "the record server still runs"
[ -f "$trial/server/data/PG_VERSION" ] || fail "the server's data is gone"

# The next trial in the same folder goes on with the same registers; it
# ends as well when it is told to stop (Ctrl+C, or a TERM as here).
start_trial
grep -q "^The record server in $trial/server goes on with the registers kept there from the last trial\.$" "$work/out" ||
  fail "no word that the trial goes on with the registers there"
BRQ_RECORD_SERVER=$setting "$admin" export "$data" | grep -q "^XX01 " || fail "the record written is gone"
for n in 1 2; do for pid in $(workstation $n); do kill -9 "$pid"; done; done
kill -TERM "$trialpid"
await "the trial to end" gone "$trialpid"
trialpid=""
answers && fail "the record server still runs"
[ -f "$trial/server/data/PG_VERSION" ] || fail "the server's data is gone"
echo "ok"
