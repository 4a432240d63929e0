// What a dump of the record server's database holds, as pg_restore tells
// it (dumpcontents.h): the lines of its table of contents (pg_restore -l)
// and the catalog's rows in COPY's text form, read without a server.
#include "admin/dumpcontents.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "admin/messages.h"
#include "engine/lines.h"
#include "engine/server.h"
#include "engine/serverlink.h"

namespace brq::server {

namespace {

// The file id of a record table's name ("brq_rec_12"), or 0 for any other.
int RecordTableId(std::string_view name) {
  constexpr std::string_view kPrefix = "brq_rec_";
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size() || name.size() > kPrefix.size() + 9) return 0;
  int id = 0;
  for (char c : name.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return 0;
    id = id * 10 + (c - '0');
  }
  return RecordTable(id) == name ? id : 0;
}

// A value in COPY's text form, its backslash escapes undone (COPY TO
// writes no others than these).
std::string CopyValue(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    switch (const char c = field[++i]) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      default: out += c;
    }
  }
  return out;
}

// The names of the catalog's files by id, from its rows as pg_restore
// writes them out of the dump (--data-only --table=brq_file): a COPY of
// the catalog's columns, its rows in COPY's text form, then "\.". None
// where the dump holds them otherwise (pg_dump --inserts).
std::optional<std::map<int, std::string>> CatalogNames(const std::string& script) {
  std::optional<std::map<int, std::string>> names;
  int idColumn = -1, nameColumn = -1;
  bool rows = false;
  ForEachLine(script, [&](std::string_view line) {
    if (!rows) {
      const std::size_t open = line.find(" ("), close = line.rfind(") FROM stdin;");
      if (!line.starts_with("COPY ") || open == std::string_view::npos || close == std::string_view::npos ||
          close < open || line.substr(5, open - 5).find(kCatalogTable) == std::string_view::npos) {
        return;
      }
      int column = 0;
      std::string_view columns = line.substr(open + 2, close - open - 2);
      while (!columns.empty()) {
        const std::size_t comma = columns.find(", ");
        const std::string_view named = columns.substr(0, comma);
        if (named == "id") idColumn = column;
        if (named == "name") nameColumn = column;
        ++column;
        columns.remove_prefix(comma == std::string_view::npos ? columns.size() : comma + 2);
      }
      rows = idColumn >= 0 && nameColumn >= 0;
      if (rows) names.emplace();
      return;
    }
    if (line == "\\.") {
      rows = false;
      return;
    }
    std::vector<std::string_view> fields;
    while (true) {
      const std::size_t tab = line.find('\t');
      fields.push_back(line.substr(0, tab));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    if (static_cast<int>(fields.size()) <= std::max(idColumn, nameColumn)) return;
    const std::string id = CopyValue(fields[static_cast<std::size_t>(idColumn)]);
    if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos && id.size() < 10) {
      (*names)[std::stoi(id)] = CopyValue(fields[static_cast<std::size_t>(nameColumn)]);
    }
  });
  return names;
}

}  // namespace

std::string RestoresReason(const std::string& said, const Ending& ended) {
  constexpr std::string_view kError = "pg_restore: error: ";
  std::string reason, all;
  ForEachLine(said, [&](std::string_view line) {
    if (line.starts_with(kError)) reason = line.substr(kError.size());
    if (!line.empty()) all += (all.empty() ? "" : " ") + std::string(line);
  });
  if (!reason.empty()) return reason;
  return all.empty() ? ended.Told("pg_restore") : all;
}

ListedCatalog CatalogListed(const std::string& contents) {
  ListedCatalog listed;
  std::set<int> tables, rows;
  ForEachLine(contents, [&](std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty() && line.front() != ';') {
      const std::size_t blank = line.find(' ');
      words.push_back(line.substr(0, blank));
      line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
    }
    if (words.size() < 6 || words[3] != "TABLE") return;
    if (words[4] == "DATA") {
      if (words.size() < 7) return;
      listed.rows = listed.rows || words[6] == kCatalogTable;
      if (const int id = RecordTableId(words[6])) rows.insert(id);
    } else {
      listed.table = listed.table || words[5] == kCatalogTable;
      if (const int id = RecordTableId(words[5])) tables.insert(id);
    }
  });
  std::set_difference(tables.begin(), tables.end(), rows.begin(), rows.end(),
                      std::inserter(listed.tablesWithoutRows, listed.tablesWithoutRows.end()));
  return listed;
}

bool FilesWithRows(const std::string& dump, const std::set<int>& tables, std::string& error) {
  std::string script, said;
  Ending wrote;
  if (!RunCaptured({"pg_restore", "--data-only", std::string("--table=") + kCatalogTable, "-f", "-", "--", dump},
                   script, said, wrote, error)) {
    return false;
  }
  if (!wrote.Ok()) {
    error = dump + ": " + RestoresReason(said, wrote);
    return false;
  }
  const auto names = CatalogNames(script);
  std::vector<std::string> without;
  for (const int id : tables) {
    if (!names) {
      without.push_back(RecordTable(id));
    } else if (const auto name = names->find(id); name != names->end()) {
      without.push_back("of " + Printable(name->second) + " (" + RecordTable(id) + ")");
    }
  }
  if (without.empty()) return true;
  std::string listed;
  for (std::size_t i = 0; i < without.size(); ++i) {
    listed += (i == 0 ? "" : i + 1 == without.size() ? " and " : ", ") + without[i];
  }
  error = dump + ": not a whole dump of a record server's database: it holds the record " +
          (without.size() == 1 ? "table " + listed + " without its rows"
                               : "tables " + listed + " without their rows") +
          " (made with --exclude-table-data?)";
  return false;
}

}  // namespace brq::server
