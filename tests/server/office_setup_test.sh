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
# sslmode=verify-full. Then a demo installation is copied to the server, a
# file is used as the programs' role (reads, a locked read, writes, Stat)
# while every change of the catalog is refused, and the backup is made (a
# file only its owner can read) and restored.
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
      -e "s|build/brqadmin|$build/brqadmin|g" -e "s|/srv/venk|$work/venk|g" -e "s|/backup/venk|$work/backup|g" \
      -e "s|the password given to brqadmin|$admin_password|" -e "s|the password given to brq|$brq_password|"
  [ "${PIPESTATUS[0]}" -eq 0 ]
}
port=5432
brq_password="brq-$RANDOM$RANDOM"
admin_password="admin-$RANDOM$RANDOM"
for name in roles certificate settings pg_hba.conf pgpass pgpass-admin setting copy backup; do
  [ -n "$(block $name)" ] || fail "the document has no block \"$name\""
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

# Steps 5 and 6: the workstation's root certificate and passwords, the
# programs' and brqadmin's.
mkdir -p "$HOME/.postgresql"
cp "$data/office-ca.crt" "$HOME/.postgresql/root.crt"
{
  block pgpass
  block pgpass-admin
} >"$HOME/.pgpass"
chmod 600 "$HOME/.pgpass"

# Step 6: a demo installation's registers copied to the server, as brqadmin.
BRQ_RECORD_SERVER= BRQ_BUILD_DIR=$build "$src/tools/demo-tree" "$work/venk" >/dev/null
bash -euo pipefail -c "$(block copy)" >"$work/copy.log" 2>&1 || { cat "$work/copy.log" >&2; fail "copy-all"; }
grep -q "^6 files copied$" "$work/copy.log" || { cat "$work/copy.log" >&2; fail "copy-all did not copy the 6 files"; }

# The programs' role, with the workstation's setting: a register is opened
# and used as a program uses it.
eval "$(block setting)"
[[ $BRQ_RECORD_SERVER == *"user=brq "* ]] || fail "the setting names another role: $BRQ_RECORD_SERVER"
file=/D/BRQDAT/BRQ/BRQ-DATA.BTR
answers=$(printf '%s\n' "open $file" "op 12" "op 212" "op 27" "write 2 ZZ99 written as the programs' role" \
  "op 5 ZZ99" "op 4" | "$build/tests/engine/engine_child")
[ "$answers" = "$(printf '0\n0\n0\n0\n0\n0\n0')" ] || fail "the programs' role: statuses $(echo $answers)"
"$build/brqadmin" export "$file" >"$work/export.txt" || fail "export as the programs' role"
[ -s "$work/export.txt" ] || fail "nothing exported"
for sql in "UPDATE brq_file SET record_length = 1" "DELETE FROM brq_file" "DROP TABLE brq_rec_1" \
  "CREATE TABLE mine(x integer)" "TRUNCATE brq_rec_1"; do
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

# Step 7: the backup and its restore, and the copy as record files.
(
  eval "$(block copy | grep '^export')"
  cd "$work"
  export PATH=$bin:$PATH
  bash -euo pipefail -c "$(block backup)"
  "$build/brqadmin" copy-all server: "$work/backup" >/dev/null
) >"$work/backup.log" 2>&1 || { cat "$work/backup.log" >&2; fail "backup and restore"; }
[ "$(stat -c %a "$work/brq.dump")" = 600 ] || fail "the dump can be read by others: mode $(stat -c %a "$work/brq.dump")"
"$build/brqadmin" export "$file" | cmp -s - "$work/export.txt" || fail "the restored register differs"
BRQ_RECORD_SERVER= "$build/brqadmin" export "$work/backup$file" | cmp -s - "$work/export.txt" ||
  fail "the register copied back differs"
echo "ok"
