#pragma once
// The record server's catalog as a whole: its form (recordfile.h's
// ServerForm: the files, what an earlier version left, the programs' role's
// rights on the catalog and the default privileges that give it rights),
// read and brought to this version's, and the catalog made by the first file
// made, one maker at a time; whether the role connected may do that work
// (the database's owner's). Nothing here works on one file's records. For
// the server's files (serverfile.cpp) and brqadmin's form, upgrade and
// copies to the server.
#include <libpq-fe.h>

#include <string>

#include "admin/recordfile.h"

namespace brq::server {

// The database's form (recordfile.h's ServerForm); RecordServer() must be
// set (ServerSet), as for Upgrade and OwnerConnected. The rights of the programs' role are read whoever is
// connected, that role too; a superuser's are not looked at (it has them
// all).
bool ReadForm(ServerForm& form, std::string& error);
// Brings a database made by an earlier version to this version's form, in
// one transaction (nothing to do when it has that form already, or holds no
// catalog). Record tables outside the catalog are not touched. Only the
// database's owner (or a role with its rights) may: another role is refused
// and nothing is changed. Another brqadmin at work (making, copying or
// restoring, or upgrading) is waited for within the bound of a statement.
bool Upgrade(ServerChange& change, std::string& error);
// Whether the role the record server's setting connects as is the
// database's owner, a member of it with its rights, or a superuser: the
// roles that may create files there, copy files to it and upgrade it;
// false with the reason.
bool OwnerConnected(std::string& error);

// The role the programs connect as: BRQ_PROGRAMS_ROLE, or "brq".
std::string ProgramsRole();

// Inside the caller's transaction, one maker at a time: the catalog made
// (`make`) or brought to this version's form (Bring), and the programs'
// role given what the programs need of it (reading it) and nothing else.
// `found`: whether the catalog was there once the makers' lock was held
// (what the connection found before may be another database's: a restore
// may have come between); without `make`, nothing is done where it was not.
// `change`: the form as it was and, read again once changed, as it is; a
// catalog made here was in no earlier version's form: `change.before` says
// there was none. `grantee` is the programs' role quoted, or empty when the
// admin tool itself runs as that role.
bool PrepareCatalog(PGconn* pg, bool make, bool& found, std::string& grantee, ServerChange& change,
                    std::string& error);

}  // namespace brq::server
