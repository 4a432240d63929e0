#pragma once
// The record server's database as brqadmin tells it on stdout: its form
// (this version's, or what an earlier version left in it and what the
// upgrade does not take), the record tables outside the catalog and the
// files of the catalog without their table, and what bringing it to this
// version's form did. Told by form, upgrade and restore
// (admin/servercommands.cpp), and by a create or copy to the server that
// brought the database to this version's form first (admin/filecommands.cpp,
// admin/copyall.cpp).
#include <cstddef>
#include <string>

#include "admin/recordfile.h"

namespace brq::commands {

// A count of record files: "1 record file", "2 record files".
std::string Files(std::size_t n);

// What bringing the database to this version's form did and the form it
// left: this version's, or what is left of an earlier one (as `form` tells
// it). Whether it is in this version's form.
bool ToldUpgrade(const brq::ServerChange& change);

// A create or a copy to the server that brought the database to this
// version's form says so as upgrade does: workstations still on the
// earlier version can no longer use it.
void ToldIfUpgraded(const brq::ServerChange& change);

// The database's form as `form` tells it, with the record tables outside
// the catalog.
void TellForm(const brq::ServerForm& form);

}  // namespace brq::commands
