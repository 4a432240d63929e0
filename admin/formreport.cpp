// The record server's database as brqadmin tells it (admin/formreport.h).
#include "admin/formreport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "admin/commandsupport.h"
#include "admin/messages.h"

namespace brq::commands {

std::string Files(std::size_t n) { return Counted(n, "record file", "record files"); }

namespace {

// "what brqadmin makes", "what brqadmin and postgres make".
std::string WhatTheyMake(const std::vector<std::string>& roles) {
  return "what " + Listed(roles) + (roles.size() == 1 ? " makes" : " make");
}

// What an earlier version left in the database, one line each.
std::vector<std::string> EarlierForm(const brq::ServerForm& form) {
  std::vector<std::string> lines;
  const std::string role = "the programs' role " + form.programsRole;
  if (form.countingFunction) {
    lines.push_back("record counts kept by triggers on " + Counted(form.countedTables, "record table", "record tables") +
                    " (function brq_counted())");
  }
  if (form.countColumns) lines.push_back("count columns in the catalog (records, dupes)");
  if (form.programsChangeCatalog) {
    const auto& through = form.programsChangeThrough;
    const std::string how = form.programsChangeOwn ? " (also through " : " (through ";
    lines.push_back(role + " may change the catalog" + (through.empty() ? "" : how + Listed(through) + ")"));
  }
  if (form.programsCannotRead) lines.push_back(role + " may not read the catalog");
  if (!form.programsDefaultsOf.empty()) {
    lines.push_back("default privileges give " + role + " rights on " + WhatTheyMake(form.programsDefaultsOf));
  }
  return lines;
}

// The form of a database that holds the catalog, as `form` tells it: this
// version's, or what an earlier version left and what changes it.
void PrintForm(const brq::ServerForm& form) {
  if (form.Current()) {
    std::printf("%s, in this version's form\n", Files(form.files).c_str());
    return;
  }
  std::printf("%s, in an earlier version's form:\n", Files(form.files).c_str());
  for (const std::string& line : EarlierForm(form)) std::printf("  %s\n", line.c_str());
  const std::string through = Listed(form.programsChangeThrough);
  std::vector<std::string> others, left;
  for (const auto& d : form.programsDefaultsOfOthers) others.push_back(d.role);
  if (!through.empty()) left.push_back("the rights through " + through);
  if (!others.empty()) left.push_back("the default privileges of " + Listed(others));
  if (form.Upgradable()) {
    std::printf("brqadmin upgrade brings it to this version's form%s\n",
                left.empty() ? "" : (", but for " + Listed(left)).c_str());
  } else if (!through.empty()) {
    std::printf("brqadmin upgrade does not take the rights through %s: revoke them where they were given\n",
                through.c_str());
  }
  for (const auto& d : form.programsDefaultsOfOthers) {
    std::printf("brqadmin upgrade cannot take the default privileges of %s: %s (or a superuser) revokes them: %s\n",
                d.role.c_str(), d.role.c_str(), d.revoke.c_str());
  }
}

// What bringing the database to this version's form did, one line each:
// what the form read again afterwards no longer has of what it had.
std::vector<std::string> Done(const brq::ServerChange& change) {
  const brq::ServerForm &before = change.before, &after = change.after;
  const std::string role = "the programs' role " + before.programsRole;
  std::vector<std::string> done;
  if (before.countingFunction && !after.countingFunction) {
    done.push_back("dropped the triggers that kept record counts (on " +
                   Counted(before.countedTables, "record table", "record tables") +
                   ") and their function brq_counted()");
  }
  if (before.countColumns && !after.countColumns) {
    done.push_back("dropped the count columns of the catalog (records, dupes)");
  }
  if (before.programsChangeCatalog && !after.programsChangeCatalog) {
    done.push_back(role + " can no longer change the catalog (it reads it)");
  } else if (before.programsChangeOwn && !after.programsChangeOwn) {
    done.push_back(role + " lost its own rights to change the catalog (it reads it)");
  } else if (before.programsCannotRead && !after.programsCannotRead) {
    done.push_back(role + " may now read the catalog");
  }
  std::vector<std::string> gone;
  const auto& left = after.programsDefaultsOf;
  for (const std::string& r : before.programsDefaultsOf) {
    if (std::find(left.begin(), left.end(), r) == left.end()) gone.push_back(r);
  }
  if (!gone.empty()) {
    done.push_back("dropped the default privileges that gave " + role + " rights on " + WhatTheyMake(gone));
  }
  return done;
}

}  // namespace

bool ToldUpgrade(const brq::ServerChange& change) {
  const std::vector<std::string> done = Done(change);
  for (const std::string& line : done) std::printf("%s\n", line.c_str());
  if (done.empty() && change.after.Current()) std::printf("nothing to do: ");
  PrintForm(change.after);
  return change.after.Current();
}

void ToldIfUpgraded(const brq::ServerChange& change) {
  if (!Done(change).empty()) ToldUpgrade(change);
}

void TellForm(const brq::ServerForm& form) {
  if (!form.catalog) {
    std::printf("no record files yet: the first file made makes the catalog in this version's form\n");
  } else {
    PrintForm(form);
  }
  for (const auto& t : form.outside) {
    std::printf("%s: a record table outside the catalog, %s; no program reads it\n", t.table.c_str(),
                Counted(t.records, "record", "records").c_str());
  }
  for (const auto& m : form.missing) {
    std::printf("%s: in the catalog without its record table %s; no program can open it\n", m.name.c_str(),
                m.table.c_str());
  }
}

}  // namespace brq::commands
