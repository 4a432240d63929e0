// The SQL text and statement helpers of the admin tool's work on the record
// server (serversql.h): literals, the tool's own refusals told apart from
// the server's, an advisory lock held, the catalog's rows without their
// table, and statements run with their failure told.
#include "admin/serversql.h"

#include "engine/engine.h"
#include "engine/serverlink.h"

namespace brq {

bool ServerSet(std::string& error) {
  if (!RecordServer().empty()) return true;
  error = "no record server is set (BRQ_RECORD_SERVER)";
  return false;
}

namespace server {

std::string Message(PGconn* pg, const std::string& what) {
  std::string m = PQerrorMessage(pg);
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return what + ": " + m;
}

std::string Quoted(PGconn* pg, const std::string& role) {
  char* q = PQescapeIdentifier(pg, role.data(), role.size());
  std::string out = q ? q : "\"\"";
  PQfreemem(q);
  return out;
}

std::string AdvisoryKeyHeldSql(const std::string& lock, std::int64_t key, const std::string& databaseSql) {
  // A bigint key is shown as its two halves, high one first.
  const auto half = [](std::uint64_t v) { return std::to_string(v & 0xFFFFFFFFu); };
  const auto bits = static_cast<std::uint64_t>(key);
  return lock + ".locktype = 'advisory' AND " + lock + ".granted AND " + lock + ".objsubid = 1 AND " + lock +
         ".classid::bigint = " + half(bits >> 32) + " AND " + lock + ".objid::bigint = " + half(bits) + " AND " +
         lock + ".database = (SELECT oid FROM pg_database WHERE datname = " + databaseSql + ")";
}

std::string SqlText(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

std::string RefusalSql(const std::string& messageSql, const char* condition) {
  return std::string("RAISE EXCEPTION USING ERRCODE = '") + condition + "', MESSAGE = " + SqlText(kRefusalMark) +
         " || " + messageSql;
}

std::optional<std::string> OwnRefusal(std::string_view message) {
  if (!message.starts_with(kRefusalMark)) return std::nullopt;
  return std::string(message.substr(kRefusalMark.size()));
}

std::string CatalogRowsWithoutTableSql() {
  return std::string("SELECT f.id, f.name FROM ") + kCatalogTable +
         " f WHERE NOT EXISTS(SELECT FROM pg_class c WHERE c.relname = 'brq_rec_' || f.id AND c.relkind = 'r'"
         " AND pg_table_is_visible(c.oid)) ORDER BY f.id";
}

PGresult* Query(PGconn* pg, const char* sql, std::initializer_list<std::string> params, bool binary) {
  const char* values[8] = {};
  int n = 0;
  for (const auto& p : params) values[n++] = p.c_str();
  return ExecParams(pg, sql, n, values, binary ? 1 : 0);
}

bool Exec(PGconn* pg, const std::string& sql, std::string& error) {
  Result r(server::Exec(pg, sql.c_str()));
  if (r.Ok()) return true;
  error = Message(pg, "record server");
  return false;
}

}  // namespace server

}  // namespace brq
