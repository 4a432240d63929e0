// The record server's catalog as a whole (servercatalog.h): made by the
// first file made, its form read (Inspect) and brought to this version's
// (Bring), in SQL on the server's own catalogs (pg_class, pg_default_acl).
#include "admin/servercatalog.h"

#include <cstdlib>

#include "admin/makerlock.h"
#include "admin/serversession.h"
#include "admin/serversql.h"
#include "engine/lines.h"
#include "engine/server.h"
#include "engine/serverconnect.h"
#include "engine/serverlink.h"

namespace brq::server {

namespace {

// The catalog, made by the first file made in a database.
constexpr const char* kCatalogSchema = R"sql(
CREATE TABLE IF NOT EXISTS brq_file(
  id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  name text NOT NULL UNIQUE,
  record_length integer NOT NULL CHECK (record_length BETWEEN 1 AND 4096),
  key_length integer NOT NULL CHECK (key_length BETWEEN 1 AND 255 AND key_length <= record_length),
  duplicates boolean NOT NULL);
)sql";

// The name of the function through which an earlier version kept record
// counts, called by a trigger on every record table.
constexpr const char* kCountingFunction = "brq_counted()";

// The lines of a text the server joined with newlines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// What `pg`'s database holds of the catalog's form (the catalog must be
// there): its files, what the counting version left, and the programs'
// role's rights: on the catalog, whether granted to it by name or through
// PUBLIC, a role whose rights it has or the catalog's owner, and the default
// privileges that give it rights on what a role makes (and which of them
// the role connected may not take). They are read as any role's are,
// whoever is connected (the programs' role itself too). `self`: the admin
// tool works as the programs' role itself. The rights of a superuser as the
// programs' role are not looked at: it has them all.
bool Inspect(PGconn* pg, ServerForm& form, bool& self, std::string& error) {
  form.catalog = true;
  form.programsRole = ProgramsRole();
  // p: the programs' role; changers: who may change the catalog (its
  // grantees of a right that changes it, 0 for PUBLIC) and its owner.
  Result r(Query(
      pg,
      "WITH p AS (SELECT coalesce(r.rolsuper, false) AS unseen, r.oid AS role"
      "  FROM (SELECT $1::text AS name) n LEFT JOIN pg_roles r ON r.rolname = n.name),"
      " changers AS (SELECT DISTINCT a.grantee, c.relowner AS owner"
      "  FROM pg_class c, aclexplode(coalesce(c.relacl, acldefault('r', c.relowner))) a"
      "  WHERE c.oid = 'brq_file'::regclass"
      "  AND a.privilege_type IN ('INSERT', 'UPDATE', 'DELETE', 'TRUNCATE', 'REFERENCES', 'TRIGGER'))"
      " SELECT (SELECT count(*) FROM brq_file), (to_regprocedure($2) IS NOT NULL)::int,"
      " (SELECT count(DISTINCT tgrelid) FROM pg_trigger WHERE tgfoid = to_regprocedure($2)),"
      " (SELECT count(*) FROM pg_attribute WHERE attrelid = 'brq_file'::regclass"
      "  AND attname IN ('records', 'dupes') AND NOT attisdropped) > 0,"
      " (current_user = $1)::int, p.unseen::int,"
      " CASE WHEN p.unseen THEN 0 ELSE (NOT has_table_privilege($1, 'brq_file', 'SELECT'))::int END,"
      " CASE WHEN p.unseen THEN 0"
      "  ELSE has_table_privilege($1, 'brq_file', 'INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER')::int"
      " END,"
      // granted to it by name, not as the owner
      " CASE WHEN p.unseen THEN 0"
      "  ELSE (SELECT count(*) FROM changers WHERE grantee = p.role AND grantee <> owner)::int END,"
      // through PUBLIC, a role whose rights it has, or the owner
      " CASE WHEN p.unseen THEN '' ELSE coalesce((SELECT string_agg(t.name, E'\\n' ORDER BY t.name) FROM"
      "  (SELECT CASE WHEN grantee = 0 THEN 'PUBLIC'"
      "   WHEN grantee = owner THEN 'its owner ' || pg_get_userbyid(grantee)"
      "   ELSE pg_get_userbyid(grantee) END AS name FROM changers WHERE CASE WHEN grantee = 0 THEN true"
      "   WHEN grantee = p.role AND grantee <> owner THEN false ELSE pg_has_role(p.role, grantee, 'USAGE') END) t),"
      "  '') END,"
      // default privileges of others that give it rights
      " CASE WHEN p.unseen THEN '' ELSE coalesce((SELECT string_agg(t.name, E'\\n' ORDER BY t.name) FROM"
      "  (SELECT DISTINCT pg_get_userbyid(d.defaclrole) AS name FROM pg_default_acl d WHERE EXISTS(SELECT FROM"
      "   aclexplode(d.defaclacl) a WHERE a.grantee = p.role AND a.grantee <> d.defaclrole)) t), '') END,"
      // of those, the roles whose default privileges the role connected may
      // not change (not its own, nor of a role it is a member of), each with
      // the statements that take them
      " CASE WHEN p.unseen THEN '' ELSE coalesce((SELECT string_agg(t.name || E'\\t' || t.revokes, E'\\n'"
      "  ORDER BY t.name) FROM (SELECT pg_get_userbyid(d.defaclrole) AS name, string_agg("
      "   format('ALTER DEFAULT PRIVILEGES FOR ROLE %I%s REVOKE ALL ON %s FROM %I', pg_get_userbyid(d.defaclrole),"
      "   coalesce(' IN SCHEMA ' || quote_ident(n.nspname), ''), CASE d.defaclobjtype WHEN 'r' THEN 'TABLES'"
      "   WHEN 'S' THEN 'SEQUENCES' WHEN 'f' THEN 'FUNCTIONS' WHEN 'T' THEN 'TYPES' ELSE 'SCHEMAS' END, $1::text),"
      "   '; ' ORDER BY n.nspname NULLS FIRST, d.defaclobjtype) AS revokes"
      "   FROM pg_default_acl d LEFT JOIN pg_namespace n ON n.oid = d.defaclnamespace"
      "   WHERE NOT pg_has_role(d.defaclrole, 'MEMBER') AND EXISTS(SELECT FROM aclexplode(d.defaclacl) a"
      "   WHERE a.grantee = p.role AND a.grantee <> d.defaclrole) GROUP BY d.defaclrole) t), '') END"
      " FROM p",
      {form.programsRole, kCountingFunction}));
  if (!r.Ok() || r.Rows() != 1) {
    error = Message(pg, "record server");
    return false;
  }
  form.files = static_cast<std::size_t>(r.TextInt(0, 0));
  form.countingFunction = r.TextInt(0, 1) != 0;
  form.countedTables = static_cast<std::size_t>(r.TextInt(0, 2));
  form.countColumns = r.Text(0, 3) == "t";
  self = r.TextInt(0, 4) != 0;
  form.programsCannotRead = r.TextInt(0, 6) != 0;
  form.programsChangeCatalog = r.TextInt(0, 7) != 0;
  form.programsChangeOwn = r.TextInt(0, 8) != 0;
  form.programsChangeThrough = Lines(r.Text(0, 9));
  form.programsDefaultsOf = Lines(r.Text(0, 10));
  for (const std::string& line : Lines(r.Text(0, 11))) {
    const std::size_t tab = line.find('\t');
    const std::string revoke = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    form.programsDefaultsOfOthers.push_back({line.substr(0, tab), revoke});
  }
  return true;
}

// The statements that take from the programs' role (`grantee`, quoted) the
// default privileges that give it rights on what a role makes, for every
// role whose default privileges the role connected may change (its own, a
// role it is a member of; a superuser's all).
bool DefaultsTaken(PGconn* pg, const ServerForm& form, const std::string& grantee, std::string& sql,
                   std::string& error) {
  Result r(Query(pg,
                 "SELECT pg_get_userbyid(d.defaclrole), coalesce(n.nspname, ''), CASE d.defaclobjtype"
                 " WHEN 'r' THEN 'TABLES' WHEN 'S' THEN 'SEQUENCES' WHEN 'f' THEN 'FUNCTIONS' WHEN 'T' THEN 'TYPES'"
                 " ELSE 'SCHEMAS' END FROM pg_default_acl d LEFT JOIN pg_namespace n ON n.oid = d.defaclnamespace"
                 " WHERE d.defaclobjtype IN ('r', 'S', 'f', 'T', 'n') AND pg_has_role(d.defaclrole, 'MEMBER')"
                 " AND EXISTS(SELECT FROM aclexplode(d.defaclacl) a"
                 "  WHERE a.grantee = (SELECT oid FROM pg_roles WHERE rolname = $1) AND a.grantee <> d.defaclrole)",
                 {form.programsRole}));
  if (!r.Ok()) {
    error = Message(pg, "record server");
    return false;
  }
  for (int i = 0; i < r.Rows(); ++i) {
    const std::string schema = r.Text(i, 1);
    sql += "ALTER DEFAULT PRIVILEGES FOR ROLE " + Quoted(pg, r.Text(i, 0)) +
           (schema.empty() ? std::string() : " IN SCHEMA " + Quoted(pg, schema)) + " REVOKE ALL ON " + r.Text(i, 2) +
           " FROM " + grantee + ";";
  }
  return true;
}

// Brings what Inspect found to this version's form, inside the caller's
// transaction; `changed`: whether anything was to be changed. `grantee`:
// the programs' role quoted, or empty when the admin tool works as that
// role. The rights the programs' role has through PUBLIC or other roles
// stay as they are: who gave them takes them.
bool Bring(PGconn* pg, const ServerForm& form, const std::string& grantee, bool& changed, std::string& error) {
  std::string sql;
  if (form.countingFunction) sql += std::string("DROP FUNCTION ") + kCountingFunction + " CASCADE;";
  if (form.countColumns) sql += "ALTER TABLE brq_file DROP COLUMN IF EXISTS records, DROP COLUMN IF EXISTS dupes;";
  if (!grantee.empty() && (form.programsChangeOwn || form.programsCannotRead)) {
    sql += "REVOKE ALL ON brq_file FROM " + grantee + "; GRANT SELECT ON brq_file TO " + grantee + ";";
  }
  if (!grantee.empty() && !form.programsDefaultsOf.empty() && !DefaultsTaken(pg, form, grantee, sql, error)) {
    return false;
  }
  changed = !sql.empty();
  return !changed || Exec(pg, sql, error);
}

}  // namespace

std::string ProgramsRole() {
  const char* role = std::getenv("BRQ_PROGRAMS_ROLE");
  return role && *role ? role : "brq";
}

bool PrepareCatalog(PGconn* pg, bool make, bool& found, std::string& grantee, ServerChange& change,
                    std::string& error) {
  if (!TakeMakerLockInTransaction(pg, error)) return false;
  Result r(Query(pg, CatalogThereSql().c_str(), {}));
  if (!r.Ok() || r.Rows() != 1) {
    error = Message(pg, "record server");
    return false;
  }
  found = r.TextInt(0, 0) != 0;
  if (!found && !make) return true;
  if (!Exec(pg, kCatalogSchema, error)) return false;
  bool self = false, changed = false;
  ServerForm before;
  if (!Inspect(pg, before, self, error)) return false;
  grantee = self ? std::string() : Quoted(pg, before.programsRole);
  if (!Bring(pg, before, grantee, changed, error)) return false;
  if (found) {
    change.before = before;
  } else {
    change.before = ServerForm();
    change.before.programsRole = before.programsRole;
  }
  if (!changed) {
    change.after = std::move(before);
    return true;
  }
  return Inspect(pg, change.after, self, error);
}

bool ReadForm(ServerForm& form, std::string& error) {
  form = ServerForm();
  form.programsRole = ProgramsRole();
  Conn c;
  if (!c.Open(error)) return false;
  PGconn* pg = c.get();
  bool self = false;
  if (c.catalog() && !Inspect(pg, form, self, error)) {
    c.NotTheOwnersRead(error);
    return false;
  }
  // Record tables by their names only: a number that no file of the catalog
  // has (every one, when there is no catalog).
  const std::string outside =
      std::string("SELECT c.relname FROM pg_class c WHERE c.relkind = 'r' AND c.relname ~ '^brq_rec_[0-9]+$'"
                  " AND pg_table_is_visible(c.oid)") +
      (c.catalog() ? " AND NOT EXISTS(SELECT FROM brq_file f WHERE c.relname = 'brq_rec_' || f.id)" : "") +
      " ORDER BY length(c.relname), c.relname";
  Result r(Query(pg, outside.c_str(), {}));
  if (!r.Ok()) {
    error = Message(pg, "record server");
    c.NotTheOwnersRead(error);
    return false;
  }
  if (c.catalog()) {
    Result without(Query(pg, CatalogRowsWithoutTableSql().c_str(), {}));
    if (!without.Ok()) {
      error = Message(pg, "record server");
      c.NotTheOwnersRead(error);
      return false;
    }
    for (int i = 0; i < without.Rows(); ++i) {
      form.missing.push_back({without.Text(i, 1), RecordTable(static_cast<int>(without.TextInt(i, 0)))});
    }
  }
  for (int i = 0; i < r.Rows(); ++i) {
    ServerForm::Outside table{r.Text(i, 0), 0};
    Result count(Query(pg, ("SELECT count(*) FROM " + table.table).c_str(), {}));
    if (!count.Ok()) {
      error = Message(pg, table.table);
      c.NotTheOwnersRead(error);
      return false;
    }
    table.records = static_cast<std::uint64_t>(count.TextInt(0, 0));
    form.outside.push_back(std::move(table));
  }
  return true;
}

bool Upgrade(ServerChange& change, std::string& error) {
  change = ServerChange();
  change.before.programsRole = change.after.programsRole = ProgramsRole();
  Conn c;
  if (!c.Open(error, true) || !c.OwnerConnected(error)) return false;
  PGconn* pg = c.get();
  if (!Exec(pg, "BEGIN", error)) return false;
  std::string grantee;
  ServerChange prepared;
  bool found = false;
  if (!PrepareCatalog(pg, false, found, grantee, prepared, error)) {
    std::string ignored;
    Exec(pg, "ROLLBACK", ignored);
    return false;
  }
  if (!found) {
    std::string ignored;
    Exec(pg, "ROLLBACK", ignored);
    return true;
  }
  if (!Commit(pg, error)) return false;
  change = std::move(prepared);
  return true;
}

bool OwnerConnected(std::string& error) {
  Conn c;
  return c.Open(error) && c.OwnerConnected(error);
}

}  // namespace brq::server
