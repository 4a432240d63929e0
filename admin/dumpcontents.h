#pragma once
// What a dump of the record server's database (pg_dump -Fc) holds, as
// pg_restore tells it, before anything of it is restored: whether it holds
// the catalog of record files with its rows, which record tables it holds
// without their rows and whose files those are, and pg_restore's reason
// where it cannot read the dump. Reads the dump only (pg_restore runs
// without a server); for the restore (serverrestore.cpp).
#include <set>
#include <string>

#include "admin/processes.h"

namespace brq::server {

// pg_restore's reason, of what it wrote to its standard error: its last
// error without the program's name, else all it said in one line, else how
// it ended.
std::string RestoresReason(const std::string& said, const Ending& ended);

// What the table of contents pg_restore -l lists holds of the record-file
// catalog: its table ("ID; OID OID TABLE SCHEMA brq_file OWNER") and its
// rows ("ID; OID OID TABLE DATA SCHEMA brq_file OWNER"); and the record
// tables it holds without their rows (pg_dump --exclude-table-data), by id.
struct ListedCatalog {
  bool table = false;
  bool rows = false;
  std::set<int> tablesWithoutRows;
};
ListedCatalog CatalogListed(const std::string& contents);

// Whether the files of the dump's catalog have their rows in it: false,
// naming them, where it holds the record table of one without its rows
// (`tables`, by id: those CatalogListed found). The names are the
// catalog's rows in the dump; a table the catalog names no file of is no
// file's, but where those rows cannot be read, every one is named.
bool FilesWithRows(const std::string& dump, const std::set<int>& tables, std::string& error);

}  // namespace brq::server
