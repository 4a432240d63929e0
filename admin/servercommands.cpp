// brqadmin's commands on the record server's database as a whole: form
// tells its form, upgrade brings it to this version's, restore puts it back
// as a dump holds it; each tells what it found or did
// (admin/formreport.h). Called by main (admin/commands.h).
#include <cstdio>
#include <string>

#include "admin/commands.h"
#include "admin/commandsupport.h"
#include "admin/formreport.h"
#include "admin/makerlock.h"
#include "admin/messages.h"
#include "admin/recordfile.h"
#include "admin/servercatalog.h"
#include "admin/serverrestore.h"
#include "admin/serversql.h"

namespace brq::commands {

int Form() {
  brq::ServerForm form;
  std::string error;
  brq::RestoreAwaited restore;
  if (!brq::ServerSet(error) || !restore.Take(error, "form", SayWaiting) || !brq::server::ReadForm(form, error)) {
    return Fail(error);
  }
  TellForm(form);
  return form.Current() && form.outside.empty() && form.missing.empty() ? 0 : 1;
}

// The database as the dump holds it, then its form as `form` tells it,
// how many record files it held before, and each file it held that the
// dump does not (taken away with its records: where the installation's
// files were removed from the disk once copied, the only copy of it).
int Restore(const std::string& dump) {
  std::string error;
  brq::server::Restored restored;
  // The form as the dump left it, read before the restore's lock goes: a
  // brqadmin that waited for the restore may make a file right after.
  brq::ServerForm form;
  std::string formError;
  bool formRead = false;
  if (!brq::ServerSet(error) ||
      !brq::server::Restore(dump, restored, error, [&] { formRead = brq::server::ReadForm(form, formError); })) {
    return Fail(error);
  }
  const std::string line = "restored from " + dump + " in place of " + Files(restored.filesBefore);
  if (formRead) {
    std::printf("%s: ", line.c_str());
    TellForm(form);
  } else {
    std::printf("%s\n", line.c_str());
  }
  for (const std::string& name : restored.takenAway) {
    std::printf("%s: taken away with its records, the dump does not hold it\n", brq::Printable(name).c_str());
  }
  if (!formRead) std::fprintf(stderr, "brqadmin: its form cannot be told: %s\n", formError.c_str());
  if (!restored.takenAwayUnknown.empty()) {
    std::fprintf(stderr, "brqadmin: which record files it took away cannot be told: %s\n",
                 restored.takenAwayUnknown.c_str());
  }
  return 0;
}

// Exit code 1 when the database is not in this version's form afterwards.
int Upgrade() {
  brq::ServerChange change;
  std::string error;
  brq::ServerWorkHeld alone;
  if (!alone.Take(error, "upgrade", SayWaiting) || !brq::server::Upgrade(change, error)) {
    return Fail(error + "; nothing changed");
  }
  if (!change.before.catalog) {
    std::printf("nothing to do: no record files yet\n");
    return 0;
  }
  return ToldUpgrade(change) ? 0 : 1;
}

}  // namespace brq::commands
