#pragma once
// Connecting to the record server (serverconnect.cpp). The setting that names
// the server, the connection made with the engine's choice of TLS and its
// session settings, and the name each connection gives its program
// ("brq:PID:MACHINE:PROGRAM:HOST"), read back for the holders of locks. What
// goes over a connection is server.h's. For engine/ and admin/ only.
#include <libpq-fe.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brq::server {

// Whether files are opened on the server (a setting is in force).
bool InUse();
// The setting in force ("" for the embedded engine).
std::string Setting();

// A new connection with the installation's setting and the engine's session
// settings (time-outs, TCP probes): 0 with it in `pg`, or 161 when the
// server takes no more connections and 20 for every other failure, with
// libpq's message (never a password) in `error`, which also goes to the
// user's journal (engine.h). `catalog`, when given: whether the database
// holds the file catalog (server.h), asked in the same round trip as the
// session settings, so that a database without files is told without an
// error on the server; `owner`, when given: who is connected and who owns
// the database, asked in the same round trip; `sharedKey`, when given: an
// advisory lock of the session on that key, taken shared in that round
// trip, the session's first statement, before it does anything else;
// `command`, when given: the work the session is for ("restore",
// "copy-all"), named after the program in its application name
// ("brqadmin restore"), so that whoever names the session names it too.
struct DatabaseOwner {
  std::string connected;  // the role connected
  std::string owner;      // the database's owner
  // The role connected is the owner, a member of it with its rights
  // (inherited), or a superuser.
  bool rights = false;
  // Why a role without those rights is refused `work` (the owner's).
  std::string Refused(const std::string& work) const {
    return "record server: connected as " + connected + ", not as the database's owner " + owner + ": " + work;
  }
};
int Connect(const std::string& setting, PGconn*& pg, std::string& error, bool* catalog = nullptr,
            DatabaseOwner* owner = nullptr, std::optional<std::int64_t> sharedKey = std::nullopt,
            std::string_view command = {});
// The busy timeout of the connections made from now on (their lock_timeout).
void SetBusyTimeout(int milliseconds);

// The client a holder's application name names: "PROGRAM (process 1234 on
// HOST, machine 3d1219c7)", the program with the work its session is for
// where it names one ("brqadmin restore (process ..."), or the name as it
// stands; `localPid`: the
// process id when the holder is of this machine, else 0.
std::string DescribeClient(const std::string& applicationName, int* localPid);
// The same description in SQL, of the application name and the server
// process of a session (SQL expressions, as of pg_stat_activity): for a
// name not of the engine's form, that name (or "a session without a name")
// and the session's server process, "psql (server process 4711)".
std::string DescribeClientSql(const std::string& nameSql, const std::string& pidSql);
// The setting as another libpq client (psql) is given it to connect as
// Connect does: every keyword the setting gives (a URI's included), the
// bound of connecting Connect keeps, its TCP probes where the setting gives
// none, and verify-full where it chooses no TLS (`conninfo`, quoted
// keyword='value' pairs); the secrets the setting holds apart, never in
// `conninfo` (a command line is seen by every user of the machine): its
// password in `password` (for the client's environment), its sslpassword
// in `sslpassword` (for a service file of the client's own: libpq reads it
// from nowhere else). False with libpq's reason when the setting cannot be
// read.
bool ClientSetting(const std::string& setting, std::string& conninfo, std::string& password, std::string& sslpassword,
                   std::string& error);
// Whether the holder of a lock, by its application name, is a program of
// this machine that has ended (the server ends its session a moment later).
bool HolderEnded(const std::string& applicationName);

}  // namespace brq::server
