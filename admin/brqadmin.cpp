// brqadmin: the record engine's admin tool. Creates record files, imports
// and exports their records, shows their description, verifies, backs up and
// lists held record locks, and copies files between the local disk and the
// record server, one file or a whole installation's; on the record server
// it also tells the database's form, brings it to this version's and
// restores it from a dump. FILE is a real path, or with a record server set
// (BRQ_RECORD_SERVER) the file's logical path on the server. Records travel
// one record per line, LF line ends (CR LF read as well), as Windows-1252
// bytes, or with --utf8 as UTF-8 text converted on the way.
//
// This file is main: it checks the command line and hands it to the command
// (admin/commands.h), each subject in a file of its own beside it.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "admin/commands.h"
#include "admin/commandsupport.h"

// The commands main hands the work to, and the usage.
using namespace brq::commands;

int main(int argc, char** argv) {
  if (argc == 2 && argv[1] == std::string_view("form")) return Form();
  if (argc == 2 && argv[1] == std::string_view("upgrade")) return Upgrade();
  if (argc < 3) return Usage();
  const std::string_view cmd = argv[1];
  std::vector<std::string_view> rest(argv + 2, argv + argc);
  bool utf8 = false;
  if (cmd == "import" || cmd == "export") {
    const auto it = std::find(rest.begin(), rest.end(), std::string_view("--utf8"));
    if (it != rest.end()) {
      utf8 = true;
      rest.erase(it);
    }
  }
  if (cmd == "copy-all") return CopyAll(rest);
  if (cmd == "remove-copied") {
    return rest.size() == 1 && !rest[0].empty() && !rest[0].starts_with("--") ? RemoveCopied(std::string(rest[0]))
                                                                              : Usage();
  }
  if (cmd == "restore") return rest.size() == 1 && !rest[0].empty() ? Restore(std::string(rest[0])) : Usage();
  if (rest.empty()) return Usage();
  const std::string file(rest[0]);
  if (file.empty() || file.rfind("--", 0) == 0) return Usage();
  if (cmd == "create") return Create(rest);
  if (cmd == "copy") {
    // The local side of a copy is a real path whatever the setting says.
    return rest.size() == 2 ? Copy(rest[0], rest[1]) : Usage();
  }
  if (cmd == "backup") return rest.size() == 2 && !rest[1].empty() ? Backup(file, std::string(rest[1])) : Usage();
  if (rest.size() != 1) return Usage();
  if (cmd == "import") return Import(file, utf8);
  if (cmd == "export") return Export(file, utf8);
  if (cmd == "stat") return Stat(file);
  if (cmd == "verify") return Verify(file);
  if (cmd == "locks") return Locks(file);
  return Usage();
}
