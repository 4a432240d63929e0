#!/usr/bin/env bash
# The office set-up of docs/record-server.md ("An office, step by step"),
# run as written on a fresh private cluster that holds only its superuser at
# the start, its postgresql.conf ending as Debian's does (ssl lines of its
# own, then include_dir = 'conf.d'): each step's block is taken from the
# document itself and run with this machine's values in place of the
# office's (the server's name, its network, its folders and port), as root
# where the document says root and through runuser as the system user
# postgres where it says so. Over TCP with TLS: a throwaway certificate
# authority and server certificate made by the document's own openssl lines,
# the root certificate and the passwords where the document puts them
# (~/.postgresql/root.crt, ~/.pgpass in a home of the test's own),
# sslmode=verify-full. Then an installation gets a new build's programs and
# keeps its records, they are copied to the server and removed from its disk
# (a register a program has open neither copied nor removed until the
# program has ended, a damaged file kept aside, nothing behind a link out of
# its tree), a file is used as the programs' role (reads, a locked read,
# writes, Stat) while every change of the catalog, and a temporary table, is
# refused, a user of a workstation makes a drive root, removes its record
# files and starts the menu on it (as a user of no rights where the test runs
# as root), so does the administrator's own account, whose password file
# holds brqadmin's password only, with the programs' password typed
# (mistyped, the menu's terminal says why it cannot connect), the backup is
# made (a file only its owner can read; a backup that fails keeps the last
# good one), restores that fail (a dump missing, one cut short, a program
# connected) change nothing, and the
# backup is restored over a file and a record made after it, the copy as
# record files is made (readable by its owner only), and the database, put
# into the form the version before this one gave it, is told and upgraded as
# step 8 says.
#
#   office_setup_test.sh SOURCE_DIR BUILD_DIR
#
# Everything it starts is stopped on the way out, however the test ends.
set -euo pipefail
src=$1
build=$2
doc=$src/docs/record-server.md
work=$(mktemp -d /tmp/brq-office-test.XXXXXX)
chmod 755 "$work"  # run as root, the cluster runs as the system user postgres
data=$work/data     # the cluster, and the folder of its configuration (Debian: /etc/postgresql/15/main)
sock=$work/sock
export HOME=$work/home
mkdir -p "$HOME" "$sock" "$data"
chmod 700 "$data"

bin=""
for b in /usr/lib/postgresql/*/bin; do [ -x "$b/pg_ctl" ] && bin=$b; done
[ -n "$bin" ] || { echo "PostgreSQL is not installed (tools/setup installs it)" >&2; exit 1; }
as=()
superuser=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  as=(runuser -u postgres --)
  superuser=postgres
  chown postgres: "$sock" "$data"
fi

cleanup() {
  if [ -f "$data/postmaster.pid" ]; then "${as[@]}" "$bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  [ -f "$sock/server.log" ] && tail -20 "$sock/server.log" >&2
  exit 1
}

# The block of the document under the marker "<!-- office-setup: NAME -->",
# with this machine's values for the office's.
block() {
  awk -v marker="<!-- office-setup: $1 -->" '
    $0 == marker { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```/ { exit }
    found == 2 { print }' "$doc" |
    sed -e "s|/etc/postgresql/15/main|$data|g" -e "s|server\.office|localhost|g" -e "s|192\.168\.1\.0/24|127.0.0.1/32|g" \
      -e "s|listen_addresses = '\*'|listen_addresses = '127.0.0.1'|" -e "s|:5432:|:$port:|" \
      -e "s|chown postgres:|chown $superuser:|" -e "s|^local\( *\)all\( *\)postgres|local\1all\2$superuser|" \
      -e "s|/opt/brq/build/|$build/|g" -e "s|/opt/brq/|$src/|g" -e "s|/srv/venk|$work/venk|g" -e "s|/backup/venk|$work/backup|g" \
      -e "s|/etc/brq/|$work/etc-brq/|g" \
      -e "s|the password given to brqadmin|$admin_password|" -e "s|the password given to brq|$brq_password|"
  [ "${PIPESTATUS[0]}" -eq 0 ]
}
port=5432
brq_password="brq-$RANDOM$RANDOM"
admin_password="admin-$RANDOM$RANDOM"
for name in roles certificate settings pg_hba.conf fetch-root-certificate root-certificate pgpass pgpass-admin setting \
  copy verify-local keep-aside remove-copied menu menu-admin backup restore backup-files form upgrade; do
  [ -n "$(block $name)" ] || fail "the document has no block \"$name\""
done
for name in workstation workstation-again remove-local; do
  [ -n "$(block $name)" ] || fail "the document has no block \"$name\" (step 5)"
done

# A fresh cluster: its superuser and nothing else.
"${as[@]}" "$bin/initdb" -D "$data" -U "$superuser" --auth-local=peer --auth-host=reject -E UTF8 --no-locale \
  >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; fail "initdb"; }

# What Debian's postgresql.conf holds of it: its own ssl lines, and at its
# end the folder whose *.conf files are read after them.
"${as[@]}" mkdir "$data/conf.d"
printf '%s\n' "ssl = off" "ssl_cert_file = '/etc/ssl/certs/ssl-cert-snakeoil.pem'" \
  "ssl_key_file = '/etc/ssl/private/ssl-cert-snakeoil.key'" "include_dir = 'conf.d'" |
  "${as[@]}" tee -a "$data/postgresql.conf" >/dev/null

# Step 2: the certificates, made in the configuration folder as the document says.
bash -euo pipefail -c "$(block certificate)" >"$work/openssl.log" 2>&1 || { cat "$work/openssl.log" >&2; fail "certificate"; }
# The server keeps its key and certificate; the authority (its key, and the
# serial file that numbers what it signs) is a folder of its own, to be
# moved off the server whole; nothing of the request stays.
for left in server.csr server.ext office-ca.key office-ca.srl; do
  [ ! -e "$data/$left" ] || fail "step 2 leaves $left in the configuration folder"
done
for kept in server.key server.crt office-ca/office-ca.key office-ca/office-ca.srl office-ca/office-ca.crt; do
  [ -f "$data/$kept" ] || fail "step 2 makes no $kept"
done
# Steps 3 and 4: the server's settings and who may connect.
bash -euo pipefail -c "$(block settings)" || fail "the settings"
block pg_hba.conf | "${as[@]}" tee "$data/pg_hba.conf" >/dev/null

# A free port: the next one tried when another server holds it. The wait
# for the server is bounded as the test's other waits are (BRQ_TEST_HANG_BOUND,
# a third of the limit ctest gives the test; 10 minutes when run by hand).
hang_bound=${BRQ_TEST_HANG_BOUND:-600}
started=""
for _ in $(seq 1 20); do
  port=$((20000 + RANDOM % 30000))
  if "${as[@]}" "$bin/pg_ctl" -D "$data" -l "$sock/server.log" -w -t "$hang_bound" \
    -o "-c port=$port -c unix_socket_directories=$sock" start >/dev/null 2>&1; then
    started=1
    break
  fi
  grep -q "already in use" "$sock/server.log" 2>/dev/null || fail "the server did not start"
done
[ -n "$started" ] || fail "no free port"
export PGPORT=$port

# Step 1: the roles and the database, the passwords typed as \password asks
# for them (twice); with no terminal of its own, psql reads them from its input.
block roles | awk -v admin="$admin_password" -v brq="$brq_password" '
  { print }
  /^\\password brqadmin$/ { print admin; print admin }
  /^\\password brq$/ { print brq; print brq }' |
  setsid -w "${as[@]}" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$sock" -p "$port" -d postgres >"$work/psql.log" 2>&1 ||
  { cat "$work/psql.log" >&2; fail "the roles"; }

# Steps 5 and 6: the workstation's root certificate, brought from the
# server to the folder the document names (here one of the test's, made by
# the document's own line; the copy over ssh a plain copy here), its
# fingerprint the server's; taken by the user as the document says. The
# drive root's owner's password file holds the programs' password only:
# brqadmin's is typed where the copy asks for it.
bash -euo pipefail -c "$(block fetch-root-certificate | sed 's|^scp root@localhost:|cp |')" >"$work/fetch.log" ||
  fail "fetching the root certificate"
[ "$(stat -c %a "$work/etc-brq")" = 755 ] || fail "the certificate's folder: mode $(stat -c %a "$work/etc-brq")"
grep -qx "$(openssl x509 -noout -fingerprint -sha256 -in "$data/office-ca/office-ca.crt")" "$work/fetch.log" ||
  fail "the fingerprint shown is not the server's: $(cat "$work/fetch.log")"
chmod 644 "$work/etc-brq/office-ca.crt"
bash -euo pipefail -c "$(block root-certificate)" || fail "the root certificate"
cmp -s "$HOME/.postgresql/root.crt" "$data/office-ca/office-ca.crt" || fail "the root certificate is not in place"
block pgpass >"$HOME/.pgpass"
chmod 600 "$HOME/.pgpass"
# The copy of step 6 as the drive root's owner runs it: the programs'
# setting in force, brqadmin's password typed where it is asked for.
copy_as_the_owner() { printf '%s\n' "$admin_password" | bash -euo pipefail -c "$(block setting); $(block copy)"; }

# Step 5 on the machine that holds the registers today: its installation (a
# demo tree, with a record entered there since it was made) gets the
# programs of a new build as the document says, and keeps its records.
export BRQ_BUILD_DIR=$build
file=/D/BRQDAT/BRQ/BRQ-DATA.BTR
# Its drive root is a symbolic link to a data disk: the plain command of a
# new workstation, run on it by mistake, refuses and leaves the record there.
mkdir -p "$work/disk"
BRQ_RECORD_SERVER='' "$src/tools/demo-tree" "$work/disk/venk" >/dev/null
ln -s "$work/disk/venk" "$work/venk"
printf '%-51s\n' "ZZ01 ENTERED BEFORE THE COPY" | BRQ_RECORD_SERVER='' "$build/brqadmin" import "$work/venk$file" >/dev/null
if BRQ_RECORD_SERVER='' bash -euo pipefail -c "$(block workstation | sed "s|~/venk|$work/venk|g")" \
  >"$work/plain.log" 2>&1; then
  fail "the plain demo-tree replaced a linked tree that holds records"
fi
grep -q -- "--fresh" "$work/plain.log" || fail "the refusal names no way on: $(cat "$work/plain.log")"
[ -L "$work/venk" ] || fail "the drive root's link is gone"
BRQ_RECORD_SERVER='' "$build/brqadmin" export "$work/venk$file" | grep -q "^ZZ01 ENTERED BEFORE THE COPY" ||
  fail "the record entered behind the link is gone"
BRQ_RECORD_SERVER='' bash -euo pipefail -c "$(block workstation-again)" >"$work/again.log" 2>&1 ||
  { cat "$work/again.log" >&2; fail "step 5 on the machine that holds the registers"; }

# Step 6: the installation's registers copied to the server, as brqadmin,
# the tree holding a damaged file besides, and a program left open on the
# register (started without the setting, as a program on that machine used
# it until now): the copy names both and ends with exit code 1; the removal
# keeps the open register and names the program; the damaged file is
# verified and kept aside as the document says; the program writes a record
# and ends; the same copy run again ends with 0, the record written while it
# was open on the server too, and the removal then takes the rest.
damaged=$work/venk/D/BRQDAT/OLD/DAMAGED.BTR
mkdir -p "$(dirname "$damaged")"
head -c 4096 /dev/zero | tr '\0' x >"$damaged"
as_damaged() { sed -e "s|D/BRQDAT/SYS/SYS-LOGG\.BTR|D/BRQDAT/OLD/DAMAGED.BTR|g" -e "s|D/BRQDAT/SYS|D/BRQDAT/OLD|g"; }
mkfifo "$work/open.in" "$work/open.out"
BRQ_RECORD_SERVER='' bash -c 'exec -a BRQV0200.EXE "$1"' open "$build/tests/engine/engine_child" \
  <"$work/open.in" >"$work/open.out" &
opened_by=$!
exec 6>"$work/open.in" 7<"$work/open.out"
echo "open $work/venk$file" >&6
read -r -t "$hang_bound" status <&7 && [ "$status" = 0 ] || fail "the program did not open the register: ${status:-no answer}"
left_open="$work/venk$file: a program has it open: BRQV0200.EXE (process $opened_by); close every program first"
code=0
copy_as_the_owner >"$work/copy.log" 2>&1 || code=$?
[ "$code" = 1 ] && grep -q "^5 files copied, 2 not copied$" "$work/copy.log" &&
  grep -q "^brqadmin: $work/venk/D/BRQDAT/OLD/DAMAGED.BTR: not a record file: .*; not copied$" "$work/copy.log" &&
  grep -qxF "brqadmin: $left_open; not copied" "$work/copy.log" ||
  { cat "$work/copy.log" >&2; fail "copy-all with a damaged file and a program open: exit code $code"; }
code=0
bash -euo pipefail -c "$(block setting); $(block remove-copied)" >"$work/remove.log" 2>&1 || code=$?
[ "$code" = 1 ] && grep -qxF "brqadmin: $left_open; kept" "$work/remove.log" &&
  grep -q "^5 files removed, 2 kept$" "$work/remove.log" ||
  { cat "$work/remove.log" >&2; fail "the removal with a program open: exit code $code"; }
[ -f "$work/venk$file" ] || fail "the removal took the register a program has open"
code=0
bash -euo pipefail -c "$(block verify-local | as_damaged)" >"$work/verify.log" 2>&1 || code=$?
[ "$code" = 1 ] || { cat "$work/verify.log" >&2; fail "verify of the damaged file: exit code $code"; }
grep -q "not a record file: its first bytes are no database header" "$work/verify.log" ||
  fail "verify does not say what is broken: $(cat "$work/verify.log")"
# A keep-aside that cannot make its folder stops there: the file stays in
# the tree, and nothing is made elsewhere.
: >"$HOME/venk-kept"
if bash -euo pipefail -c "$(block keep-aside | as_damaged)" >"$work/kept.log" 2>&1; then
  fail "a keep-aside without its folder went on: $(cat "$work/kept.log")"
fi
[ -f "$damaged" ] && [ ! -e /D/BRQDAT/OLD ] || fail "a keep-aside without its folder moved the file"
rm "$HOME/venk-kept"
# Kept aside twice over (a second file of the same name later): the first
# one kept aside stays.
bash -euo pipefail -c "$(block keep-aside | as_damaged)" || fail "keeping the damaged file aside"
[ ! -e "$damaged" ] || fail "the damaged file was not kept aside"
echo "a second damaged file" >"$damaged"
bash -euo pipefail -c "$(block keep-aside | as_damaged)" || fail "keeping the second damaged file aside"
[ ! -e "$damaged" ] || fail "the second damaged file was not kept aside"
kept_aside=$(find "$HOME/venk-kept" -path '*/D/BRQDAT/OLD/DAMAGED.BTR' -type f -exec cat {} + | tr -d x)
[ "$kept_aside" = "a second damaged file" ] && [ "$(find "$HOME/venk-kept" -name DAMAGED.BTR | wc -l)" = 2 ] ||
  fail "a keep-aside replaced one kept earlier: $(find "$HOME/venk-kept" -type f)"
echo "write 2 ZZ02 WRITTEN WHILE THE PROGRAM WAS OPEN" >&6
read -r -t "$hang_bound" status <&7 && [ "$status" = 0 ] || fail "the program's write: ${status:-no answer}"
exec 6>&- 7<&-
wait "$opened_by" || fail "the program did not end"
copy_as_the_owner >"$work/copy.log" 2>&1 || { cat "$work/copy.log" >&2; fail "copy-all again"; }
grep -q "^1 file copied$" "$work/copy.log" || { cat "$work/copy.log" >&2; fail "copy-all again did not copy the register"; }
(
  eval "$(block setting)"
  "$build/brqadmin" export "$file" | grep -q "^ZZ01 ENTERED BEFORE THE COPY" &&
    "$build/brqadmin" export "$file" | grep -q "^ZZ02 WRITTEN WHILE THE PROGRAM WAS OPEN"
) || fail "the records entered before the copy and while the program was open are not on the server"

# The removal once the registers are copied: that machine's local record
# files go, with what lies beside them, behind its linked drive root; the
# rest of its tree stays, and so does what links lead to out of the tree: a
# folder of record files kept elsewhere, linked from a drive folder (after
# the copy, which is not looked at here: named, nothing behind it removed)
# and from beside the drive folders.
mkdir -p "$work/outside/old"
echo "not the tree's" >"$work/outside/old/UNRELATED.BTR"
ln -s "$work/outside" "$work/venk/C/archive"
ln -s "$work/outside" "$work/venk/old"
code=0
bash -euo pipefail -c "$(block setting); $(block remove-copied)" >"$work/remove.log" 2>&1 || code=$?
[ "$code" = 1 ] && grep -q "^1 file removed, 1 kept$" "$work/remove.log" &&
  grep -q "^brqadmin: $work/venk/C/archive: a symbolic link below the drive folders, not followed: nothing behind it was removed; kept$" \
    "$work/remove.log" || { cat "$work/remove.log" >&2; fail "removing the local record files: exit code $code"; }
[ -z "$(find -H "$work/venk"/[A-Z] -name '*.BTR*')" ] || fail "left behind: $(find -H "$work/venk"/[A-Z] -name '*.BTR*')"
[ -f "$work/venk/C/WINVENK/SYSTEM/DISKUNIT.DAT" ] || fail "the removal took more than the record files"
[ "$(cat "$work/outside/old/UNRELATED.BTR")" = "not the tree's" ] || fail "the removal took a file out of the tree"
[ -L "$work/venk/C/archive" ] && [ -L "$work/venk/old" ] || fail "the removal took a link"
# The link below the drive folders moved out of them: the removal and the
# copy, run again, find everything on the server and end with exit code 0.
mv "$work/venk/C/archive" "$work/archive-link"
bash -euo pipefail -c "$(block setting); $(block remove-copied)" >"$work/remove.log" 2>&1 &&
  grep -qx "0 files removed" "$work/remove.log" || { cat "$work/remove.log" >&2; fail "the removal run again"; }
copy_as_the_owner >"$work/copy.log" 2>&1 &&
  grep -qxF "$work/venk: no record files in its drive folders: nothing to copy" "$work/copy.log" ||
  { cat "$work/copy.log" >&2; fail "the copy run again after the removal"; }

# The programs' role, with the workstation's setting: a register is opened
# and used as a program uses it.
eval "$(block setting)"
[[ $BRQ_RECORD_SERVER == *"user=brq "* ]] || fail "the setting names another role: $BRQ_RECORD_SERVER"
answers=$(printf '%s\n' "open $file" "op 12" "op 212" "op 27" "write 2 ZZ99 written as the programs' role" \
  "op 5 ZZ99" "op 4" | "$build/tests/engine/engine_child")
[ "$answers" = "$(printf '0\n0\n0\n0\n0\n0\n0')" ] || fail "the programs' role: statuses $(echo $answers)"
"$build/brqadmin" export "$file" >"$work/export.txt" || fail "export as the programs' role"
[ -s "$work/export.txt" ] || fail "nothing exported"
for sql in "UPDATE brq_file SET record_length = 1" "DELETE FROM brq_file" "DROP TABLE brq_rec_1" \
  "CREATE TABLE mine(x integer)" "TRUNCATE brq_rec_1" "CREATE TEMP TABLE mine(x integer)"; do
  if "$bin/psql" -X -q "$BRQ_RECORD_SERVER" -c "$sql" >/dev/null 2>&1; then fail "the programs' role may: $sql"; fi
done

# Only TLS, and only to the server the office's authority vouches for.
if "$bin/psql" -X -q "host=localhost dbname=brq user=brq sslmode=disable" -c "SELECT 1" >/dev/null 2>&1; then
  fail "a connection without TLS is let in"
fi
openssl req -x509 -new -nodes -days 1 -subj "/CN=another CA" -keyout "$work/other.key" -out "$work/other.crt" \
  >/dev/null 2>&1
if "$bin/psql" -X -q "$BRQ_RECORD_SERVER sslrootcert=$work/other.crt" -c "SELECT 1" >/dev/null 2>&1; then
  fail "a server certificate of another authority is taken"
fi
# The server's address in place of its name: the certificate names only the
# name, so verify-full refuses what a check of the authority alone lets in.
by_address=${BRQ_RECORD_SERVER/host=localhost/host=127.0.0.1}
PGPASSWORD=$brq_password "$bin/psql" -X -q "${by_address/verify-full/verify-ca}" -c "SELECT 1" >/dev/null ||
  fail "the server is not reached by its address"
if PGPASSWORD=$brq_password "$bin/psql" -X -q "$by_address" -c "SELECT 1" >/dev/null 2>&1; then
  fail "an address the certificate does not name is taken"
fi

# Step 5 on a workstation, as one of its users (where this test runs as root,
# a user of no rights, as which the checkout and the build must be readable):
# the user's own drive root, the demo's record files removed from it, and the
# menu started on it with the setting, its records on the server over TLS.
user_home=$work/user
mkdir -p "$user_home"
block pgpass >"$user_home/.pgpass"
chmod 600 "$user_home/.pgpass"
as_user=()
if [ "$(id -u)" -eq 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$build/bin/BRQMENYN"; then
  chown -R 65534:65534 "$user_home"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# A command of an account's (HOME its home), in its home, after the lines
# its profile holds (PROFILE): in_account HOME PROFILE COMMAND.
account=("${as_user[@]}" env -u XDG_RUNTIME_DIR -u BRQ_RECORD_SERVER QT_QPA_PLATFORM=offscreen)
in_account() { "${account[@]}" HOME="$1" bash -euo pipefail -c "cd; $2; $3"; }
# The user's: the setting in force as the user's profile puts it.
as_the_user() { in_account "$user_home" "$(block setting)" "$1"; }
as_the_user "$(block root-certificate)" || fail "the user's root certificate"
as_the_user "$(block workstation)" >"$work/workstation.log" 2>&1 ||
  { cat "$work/workstation.log" >&2; fail "the user's drive root"; }
grep -qx "VENK_DRIVES=$user_home/venk" "$work/workstation.log" || fail "no environment lines: $(cat "$work/workstation.log")"
as_the_user "$(block remove-local)" || fail "removing the user's local record files"
[ -z "$(find "$user_home/venk" -name '*.BTR*')" ] || fail "left behind: $(find "$user_home/venk" -name '*.BTR*')"
# The menu saves its window once it has started and ends (BRQ_SCREENSHOT);
# the bound only turns a hang into a failure.
# Started from a shell where brqadmin's setting is in force (whose password
# the user does not have), the menu still connects as the programs' role.
as_the_user "$(block restore | grep '^export'); export BRQ_SCREENSHOT=\$HOME/menu.png
  timeout $hang_bound bash -euo pipefail -c $(printf %q "$(block menu)")" \
  >"$work/menu.log" 2>&1 || { cat "$work/menu.log" >&2; fail "the menu on the user's drive root"; }
[ -s "$user_home/menu.png" ] || fail "the menu did not start"
[ -z "$(find "$user_home/venk" -name '*.BTR*')" ] || fail "the menu made local record files"
# The command of step 5 run again on the used tree (after a new build, say)
# refuses: the user's own files stay, no demo register comes back.
as_the_user "echo printout >venk/C/printout.txt"
if as_the_user "$(block workstation)" >"$work/workstation-again.log" 2>&1; then
  fail "the plain demo-tree replaced the user's tree: $(cat "$work/workstation-again.log")"
fi
grep -q -- "$src/tools/demo-tree $user_home/venk --keep" "$work/workstation-again.log" ||
  fail "the refusal does not name --keep as the command was given: $(cat "$work/workstation-again.log")"
[ -f "$user_home/venk/C/printout.txt" ] || fail "the user's printout is gone"
[ -z "$(find "$user_home/venk" -name '*.BTR*')" ] || fail "demo registers came back: $(find "$user_home/venk" -name '*.BTR*')"

# The administrator's own account (step 7): its password file holds
# brqadmin's password and no other, as step 7 puts it there, and its shell
# has brqadmin's setting in force; its drive root is its own, made as in
# step 5. The menu started there as step 6 says for that account, with the
# programs' password typed where the block asks for it. Mistyped, the menu
# cannot connect and its terminal says why, as the document says (its box
# waits for a user: the menu is stopped once the reason is there); typed
# right, it starts on the server's registers.
admin_home=$work/admin
mkdir -p "$admin_home"
block pgpass-admin >"$admin_home/.pgpass"
chmod 600 "$admin_home/.pgpass"
[ ${#as_user[@]} -eq 0 ] || chown -R 65534:65534 "$admin_home"
admin_profile="$(block restore | grep '^export'); export BRQ_SCREENSHOT=\$HOME/menu.png"
as_the_admin() { in_account "$admin_home" "$admin_profile" "$1"; }
as_the_admin "$(block root-certificate)" || fail "the administrator's root certificate"
as_the_admin "$(block workstation)" >"$work/admin-workstation.log" 2>&1 ||
  { cat "$work/admin-workstation.log" >&2; fail "the administrator's drive root"; }
as_the_admin "$(block remove-local)" || fail "removing the administrator's local record files"
# The menu block run in the administrator's shell, TYPED typed at its
# prompt, in a process group of its own, its terminal LOG; waits until the
# menu has ended (its window saved) or its terminal says why it cannot
# connect, and then stops it: menu_as_the_admin TYPED LOG.
menu_as_the_admin() {
  local pid deadline=$((SECONDS + hang_bound))
  : >"$2"
  printf '%s\n' "$1" | setsid "${account[@]}" HOME="$admin_home" \
    bash -euo pipefail -c "cd; $admin_profile; $(block menu-admin)" >>"$2" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if grep -q "^record server: " "$2" || [ "$SECONDS" -ge "$deadline" ]; then
      kill -- -"$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 1
    fi
    sleep 0.05
  done
  wait "$pid"
}
mistyped="not-$brq_password"
if menu_as_the_admin "$mistyped" "$work/admin-menu.log"; then
  fail "the menu started with a mistyped password: $(cat "$work/admin-menu.log")"
fi
grep -q "^record server: .*password authentication failed for user \"brq\"" "$work/admin-menu.log" &&
  ! grep -qF -- "$mistyped" "$work/admin-menu.log" ||
  fail "the menu's terminal does not say why it cannot connect: $(cat "$work/admin-menu.log")"
[ ! -e "$admin_home/menu.png" ] || fail "the menu started with a mistyped password"
menu_as_the_admin "$brq_password" "$work/admin-menu.log" ||
  { cat "$work/admin-menu.log" >&2; fail "the menu from the administrator's own account"; }
[ -s "$admin_home/menu.png" ] || fail "the menu did not start from the administrator's own account"
[ -z "$(find "$admin_home/venk" -name '*.BTR*')" ] || fail "the menu made local record files"

# Step 7: the backup; a file made and a record written after it; restores
# that fail (a dump missing, one cut short, a program connected) and change
# nothing; the restore, with the programs closed, which takes both away and
# leaves no table outside the catalog; a file made afterwards; the copy as
# record files. The program: engine_child as the programs' role with the
# register open, its input and output fifos.
late=/D/BRQDAT/BRQ/LATE.BTR
workstation=$BRQ_RECORD_SERVER
mkfifo "$work/program.in" "$work/program.out"
# The administrator's own account: brqadmin's password in its password file.
block pgpass-admin >>"$HOME/.pgpass"
(
  eval "$(block restore | grep '^export')"
  cd "$work"
  export PATH=$bin:$PATH
  # (errexit does not hold in a subshell on the left of ||: each step says so itself)
  bash -euo pipefail -c "$(block backup)" || exit 1
  # A backup that fails (a large object of another role, which brqadmin may
  # not read) keeps the last good dump as it was.
  cp brq.dump "$work/good.dump"
  lo=$("${as[@]}" "$bin/psql" -X -q -At -h "$sock" -p "$port" -d brq -c "SELECT lo_create(0)") || exit 1
  if bash -euo pipefail -c "$(block backup)" 2>"$work/backup-failed.err"; then
    echo "a backup that cannot read every large object ended with exit code 0"
    exit 1
  fi
  grep -q "permission denied for large object" "$work/backup-failed.err" ||
    { echo "the failed backup's reason:"; cat "$work/backup-failed.err"; exit 1; }
  cmp -s brq.dump "$work/good.dump" || { echo "a failed backup replaced the last good one"; exit 1; }
  "${as[@]}" "$bin/psql" -X -q -h "$sock" -p "$port" -d brq -c "SELECT lo_unlink($lo)" >/dev/null || exit 1
  "$build/brqadmin" create "$late" --record-length 20 --key-length 4 || exit 1
  echo "LATE 1" | "$build/brqadmin" import "$late" || exit 1
  echo "ZZ98 written after the backup" | "$build/brqadmin" import "$file" || exit 1
  "$build/brqadmin" export "$file" >"$work/export-late.txt" || exit 1
  "$build/brqadmin" form >"$work/form-late.txt" || exit 1
  head -c "$(($(stat -c %s brq.dump) - 10))" brq.dump >cut.dump
  unchanged() {
    "$build/brqadmin" export "$file" | cmp -s - "$work/export-late.txt" || { echo "$1: the register changed"; exit 1; }
    "$build/brqadmin" form | cmp -s - "$work/form-late.txt" || { echo "$1: the form changed"; exit 1; }
  }
  # Waits until the sessions of the programs that have ended are gone on the
  # server (a session ends there a moment after its program); one still
  # there at the bound is a program that did not end.
  sessions_ended() {
    local deadline=$((SECONDS + hang_bound)) left
    while true; do
      left=$("${as[@]}" "$bin/psql" -X -q -At -h "$sock" -p "$port" -d brq -c \
        "SELECT string_agg(application_name, ', ') FROM pg_stat_activity WHERE usename = 'brq'") || return 1
      [ -n "$left" ] || return 0
      [ "$SECONDS" -lt "$deadline" ] || { echo "sessions of the programs' role still open: $left"; return 1; }
      sleep 0.1
    done
  }
  sessions_ended || exit 1
  for dump in missing.dump cut.dump; do
    code=0
    bash -euo pipefail -c "$(block restore | sed "s| brq\.dump\$| $dump|")" >"$work/restore.out" 2>"$work/restore.err" ||
      code=$?
    unchanged "$dump"
    # pg_restore's reason: in brqadmin's line where it cannot read the dump at
    # all, on a line of its own where it stops halfway
    [ "$code" -ne 0 ] && grep -q "^pg_restore: error: \|^brqadmin: missing.dump: could not open input file " \
      "$work/restore.err" &&
      grep -q "; nothing was restored$" "$work/restore.err" && [ ! -s "$work/restore.out" ] ||
      { echo "$dump: exit code $code"; cat "$work/restore.out" "$work/restore.err"; exit 1; }
  done
  # A restore while a program has the register open, with the setting
  # given (the workstation's, as the programs' role; brqadmin's own, as a
  # program started in this shell connects): refused, naming the program,
  # and nothing changes. The program closed afterwards.
  refused_while_open() {
    BRQ_RECORD_SERVER=$1 "$build/tests/engine/engine_child" <"$work/program.in" >"$work/program.out" &
    program=$!
    exec 8>"$work/program.in" 9<"$work/program.out"
    echo "open $file" >&8
    read -r -t "$hang_bound" opened <&9 && [ "$opened" = 0 ] || { echo "$2: status ${opened:-none}"; exit 1; }
    code=0
    bash -euo pipefail -c "$(block restore)" >"$work/restore.out" 2>"$work/restore.err" || code=$?
    unchanged "$2"
    [ "$code" -ne 0 ] &&
      grep -q "^brqadmin: 1 program is connected to the database: engine_child (process $program on .*; nothing was restored$" \
        "$work/restore.err" || { echo "$2: exit code $code"; cat "$work/restore.err"; exit 1; }
    exec 8>&- 9<&-
    wait "$program"
  }
  refused_while_open "$workstation" "a program open"
  sessions_ended || exit 1
  refused_while_open "$BRQ_RECORD_SERVER" "a program open as brqadmin"
  # The dump of another database (an empty one): not a record server's, and
  # refused before anything changes.
  "${as[@]}" "$bin/psql" -X -q -h "$sock" -p "$port" -d postgres -c "CREATE DATABASE other" || exit 1
  "${as[@]}" "$bin/pg_dump" -Fc -h "$sock" -p "$port" other >other.dump || exit 1
  code=0
  bash -euo pipefail -c "$(block restore | sed "s| brq\.dump\$| other.dump|")" >"$work/restore.out" \
    2>"$work/restore.err" || code=$?
  unchanged "another database's dump"
  [ "$code" -ne 0 ] && grep -q "^brqadmin: other.dump: not a dump of a record server's database .*; nothing was restored$" \
    "$work/restore.err" || { echo "another database's dump: exit code $code"; cat "$work/restore.err"; exit 1; }
  # A restore started while a copy-all is at work: it waits for the copy-all
  # and then restores, or names it and changes nothing; it never comes
  # between two of its files, and the copy-all's summary is what the server
  # holds when it ends.
  for i in $(seq -w 1 20); do
    mkdir -p "$work/many/D/MANY"
    BRQ_RECORD_SERVER='' "$build/brqadmin" create "$work/many/D/MANY/F$i.BTR" --record-length 20 --key-length 6 ||
      exit 1
    seq 100000 104999 | sed 's/$/ record/' | BRQ_RECORD_SERVER='' "$build/brqadmin" import "$work/many/D/MANY/F$i.BTR" \
      >/dev/null || exit 1
  done
  "$build/brqadmin" form >"$work/form-before-many.txt" || exit 1
  "$build/brqadmin" copy-all "$work/many" server: >"$work/many.out" 2>"$work/many.err" &
  copier=$!
  deadline=$((SECONDS + hang_bound))
  until [ "$("${as[@]}" "$bin/psql" -X -q -At -h "$sock" -p "$port" -d brq -c "SELECT count(*) FROM pg_locks l
      JOIN pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1
      AND a.application_name LIKE 'brq:$copier:%'")" = 1 ]; do
    kill -0 "$copier" 2>/dev/null || { echo "the copy-all ended before it was seen at work"; exit 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "the copy-all was never seen at work"; exit 1; }
    sleep 0.05
  done
  code=0
  bash -euo pipefail -c "$(block restore)" >"$work/restore.out" 2>"$work/restore.err" || code=$?
  copied=0
  wait "$copier" || copied=$?
  [ "$copied" = 0 ] && [ "$(tail -1 "$work/many.out")" = "20 files copied" ] ||
    { echo "the copy-all: exit code $copied"; cat "$work/many.out" "$work/many.err"; exit 1; }
  files=$(($(sed -n 's/^\([0-9]*\) record files.*/\1/p' "$work/form-before-many.txt") + 20))
  if [ "$code" = 0 ]; then
    grep -qx "restored from brq.dump in place of $files record files: 6 record files, in this version's form" \
      "$work/restore.out" || { echo "the restore during a copy-all:"; cat "$work/restore.out" "$work/restore.err"; exit 1; }
  else
    grep -q "another brqadmin is at work\|brqadmin copy-all (process $copier on " "$work/restore.err" &&
      grep -q "; nothing was restored$" "$work/restore.err" &&
      "$build/brqadmin" form | grep -qx "$files record files, in this version's form" ||
      { echo "the restore during a copy-all: exit code $code"; cat "$work/restore.err"; exit 1; }
  fi
  bash -euo pipefail -c "$(block restore)" >"$work/restore.out" 2>"$work/restore.err" ||
    { cat "$work/restore.err"; exit 1; }
  bash -euo pipefail -c "$(block form)" >"$work/form-restored.txt" || exit 1
  "$build/brqadmin" create /D/BRQDAT/BRQ/AFTER.BTR --record-length 20 --key-length 4 || exit 1
  bash -euo pipefail -c "$(block backup-files)" >/dev/null || exit 1
) >"$work/backup.log" 2>&1 || { cat "$work/backup.log" >&2; fail "backup and restore"; }
grep -qx "restored from brq.dump in place of [0-9]* record files: 6 record files, in this version's form" \
  "$work/restore.out" ||
  fail "the restore said: $(cat "$work/restore.out")"
[ ! -s "$work/restore.err" ] || fail "the restore said on its standard error: $(cat "$work/restore.err")"
[ "$(stat -c %a "$work/brq.dump")" = 600 ] || fail "the dump can be read by others: mode $(stat -c %a "$work/brq.dump")"
"$build/brqadmin" export "$file" | cmp -s - "$work/export.txt" || fail "the restored register differs"
if "$build/brqadmin" stat "$late" >/dev/null 2>&1; then fail "a file made after the backup is there after the restore"; fi
[ "$(cat "$work/form-restored.txt")" = "6 record files, in this version's form" ] ||
  fail "the form after the restore: $(cat "$work/form-restored.txt")"
BRQ_RECORD_SERVER= "$build/brqadmin" export "$work/backup$file" | cmp -s - "$work/export.txt" ||
  fail "the register copied back differs"
open_to_others=$(find "$work/backup" \( -type f ! -perm 600 \) -o \( -type d ! -perm 700 \))
[ -z "$open_to_others" ] || fail "the record files' backup can be read by others: $open_to_others"

# Step 8: the database put into the form the version before this one gave it
# (that version's statements, run as brqadmin, and the rights its set-up gave
# the programs' role: on every table, and by default privileges on every
# table brqadmin makes); its form told, the upgrade run twice, the form told
# again; the programs' role uses the registers as before and can no longer
# change the catalog.
(
  eval "$(block form | grep '^export')"
  "$bin/psql" -X -q -v ON_ERROR_STOP=1 "$BRQ_RECORD_SERVER" -f "$src/tests/support/counting_version.sql" \
    -c "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO brq" \
    -c "ALTER DEFAULT PRIVILEGES FOR ROLE brqadmin GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO brq" || exit 1
  if bash -euo pipefail -c "$(block form)" >"$work/form-before.txt"; then
    echo "form: exit code 0 for an earlier version's form"
    exit 1
  fi
  bash -euo pipefail -c "$(block upgrade)" >"$work/upgrade.txt" || exit 1
  bash -euo pipefail -c "$(block upgrade)" >"$work/upgrade-again.txt" || exit 1
) >"$work/upgrade.log" 2>&1 || { cat "$work/upgrade.log" >&2; fail "the upgrade"; }
earlier="7 record files, in an earlier version's form:
  record counts kept by triggers on 7 record tables (function brq_counted())
  count columns in the catalog (records, dupes)
  the programs' role brq may change the catalog
  default privileges give the programs' role brq rights on what brqadmin makes
brqadmin upgrade brings it to this version's form"
[ "$(cat "$work/form-before.txt")" = "$earlier" ] || fail "the form before the upgrade: $(cat "$work/form-before.txt")"
upgraded="dropped the triggers that kept record counts (on 7 record tables) and their function brq_counted()
dropped the count columns of the catalog (records, dupes)
the programs' role brq can no longer change the catalog (it reads it)
dropped the default privileges that gave the programs' role brq rights on what brqadmin makes
7 record files, in this version's form
7 record files, in this version's form"
[ "$(cat "$work/upgrade.txt")" = "$upgraded" ] || fail "the upgrade: $(cat "$work/upgrade.txt")"
[ "$(cat "$work/upgrade-again.txt")" = "$(printf '%s\n' "nothing to do: 7 record files, in this version's form" \
  "7 record files, in this version's form")" ] || fail "the upgrade run again: $(cat "$work/upgrade-again.txt")"
answers=$(printf '%s\n' "open $file" "op 12" "write 2 ZZ97 written after the upgrade" "op 5 ZZ97" "op 4" |
  "$build/tests/engine/engine_child")
[ "$answers" = "$(printf '0\n0\n0\n0\n0')" ] || fail "the programs' role after the upgrade: statuses $(echo $answers)"
if "$bin/psql" -X -q "$BRQ_RECORD_SERVER" -c "UPDATE brq_file SET record_length = 1" >/dev/null 2>&1; then
  fail "the programs' role may change the catalog after the upgrade"
fi
echo "ok"
