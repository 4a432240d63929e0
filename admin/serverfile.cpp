// Whole-file work on the record server: what recordfile.h does for local
// files, for the files in a server's catalog (see server.cpp for the schema).
#include "admin/serverfile.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "admin/makerlock.h"
#include "admin/messages.h"
#include "admin/serversession.h"
#include "admin/serversql.h"
#include "engine/lines.h"
#include "engine/server.h"
#include "engine/serverconnect.h"
#include "engine/servername.h"
#include "engine/serverwait.h"

namespace brq::server {

namespace {

// Why a name is refused: it names no file the programs can open.
std::string NotAName(const std::string& path) { return path + ": refused, no logical path gives this name"; }

struct Described {
  int id = 0;
  RecordFileInfo info;
};

// The catalog row of a file.
bool Describe(const Conn& conn, const std::string& path, std::string& name, Described& d, std::string& error) {
  const auto n = FileName(path);
  if (!n) {
    error = NotAName(path);
    return false;
  }
  name = *n;
  if (!conn.catalog()) {
    error = name + ": no such file";
    return false;
  }
  PGconn* pg = conn.get();
  Result r(Query(pg, "SELECT id, record_length, key_length, duplicates::int FROM brq_file WHERE name = $1", {name}));
  if (!r.Ok()) {
    error = Message(pg, name);
    return false;
  }
  if (r.Rows() != 1) {
    error = name + ": no such file";
    return false;
  }
  d.id = static_cast<int>(r.TextInt(0, 0));
  d.info.recordLength = static_cast<std::uint16_t>(r.TextInt(0, 1));
  d.info.keyLength = static_cast<std::uint16_t>(r.TextInt(0, 2));
  d.info.duplicates = r.TextInt(0, 3) != 0;
  d.info.pageSize = kPageSize;
  return true;
}

// Does `work(pg, name, d)` on a new connection with the name and the catalog
// row of the file `path`; false with the reason when none can be had.
template <typename Work>
bool OnFile(const std::string& path, std::string& error, Work&& work) {
  Conn conn;
  std::string name;
  Described d;
  return conn.Open(error) && Describe(conn, path, name, d, error) && work(conn.get(), name, d);
}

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

// The rows `sql` selects on `pg`, pulled one at a time as they arrive
// (libpq's single-row mode), each row's first column: a file of any size,
// never all of it in memory at once. `what` names them in a message. A pull
// given up before its end leaves the connection busy: it is given up only
// with its connection.
class RowPuller {
 public:
  RowPuller(PGconn* pg, std::string what) : pg_(pg), what_(std::move(what)) {}
  RowPuller(const RowPuller&) = delete;
  RowPuller& operator=(const RowPuller&) = delete;
  bool Start(const std::string& sql, std::string& error) {
    going_ = PQsendQueryParams(pg_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1) == 1 &&
             PQsetSingleRowMode(pg_) == 1;
    if (going_) return true;
    error = Message(pg_, what_);
    Drain();
    return false;
  }
  // The next row's value (valid until the next pull), the end, or the
  // failure; at the end, and after a failure, the connection is free again.
  Pulled Next(std::string_view& value, std::string& error) {
    if (!going_) return Pulled::End;
    row_.Reset(NextResult(pg_));
    if (PQresultStatus(row_.get()) == PGRES_SINGLE_TUPLE) {
      value = row_.Bytes(0, 0);
      return Pulled::Record;
    }
    const bool ended = PQresultStatus(row_.get()) == PGRES_TUPLES_OK;
    if (!ended) error = Message(pg_, what_);
    row_.Reset(nullptr);
    Drain();
    going_ = false;
    return ended ? Pulled::End : Pulled::Failed;
  }

 private:
  void Drain() {
    while (PGresult* rest = NextResult(pg_)) PQclear(rest);
  }
  PGconn* pg_;
  std::string what_;
  Result row_;
  bool going_ = false;
};

// The records `sql` selects, one at a time as they arrive. Records already
// given stay given when the rest fails.
bool Stream(PGconn* pg, const std::string& sql, const std::function<void(std::string_view record)>& visit,
            const std::string& what, std::string& error) {
  RowPuller rows(pg, what);
  if (!rows.Start(sql, error)) return false;
  std::string_view record;
  Pulled got;
  while ((got = rows.Next(record, error)) == Pulled::Record) visit(record);
  return got == Pulled::End;
}

// Where the server refused a key that came twice into a file without
// duplicate keys, that in the admin tool's words; "" for any other result.
// The server names the key in its detail: "Key (k)=(\x41414141) already
// exists."
std::string DuplicateKeyOf(const PGresult* r, const std::string& what) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  if (!state || std::string_view(state) != "23505") return {};
  const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
  const std::string_view text = detail ? detail : "";
  constexpr std::string_view kFrom = "Key (k)=(";
  std::string key;
  if (const std::size_t at = text.find(kFrom); at != std::string_view::npos) {
    const std::size_t from = at + kFrom.size(), to = text.find(')', from);
    const std::string shown(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    std::size_t n = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(shown.c_str()), &n);
    if (bytes) key.assign(reinterpret_cast<const char*>(bytes), n);
    PQfreemem(bytes);
  }
  return DuplicateKeyMet(what, key);
}

// Rows for COPY ... FROM STDIN in PostgreSQL's binary form (k, data), sent
// in pieces of about 256 KiB, each waited for in slices (the connection in
// nonblocking mode meanwhile), as the answers are.
class CopyIn {
 public:
  explicit CopyIn(PGconn* pg) : pg_(pg) {
    buffer_.assign("PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0", 19);
    PQsetnonblocking(pg_, 1);
  }
  ~CopyIn() { PQsetnonblocking(pg_, 0); }
  CopyIn(const CopyIn&) = delete;
  CopyIn& operator=(const CopyIn&) = delete;
  bool Put(std::string_view key, std::string_view data) {
    Append16(2);
    Append32(static_cast<std::uint32_t>(key.size()));
    buffer_.append(key);
    Append32(static_cast<std::uint32_t>(data.size()));
    buffer_.append(data);
    return buffer_.size() < (256 << 10) || Flush();
  }
  // The end of the rows: true when the server took them all. A failure
  // stops the COPY, which ends the transaction on the server.
  bool End(bool ok, std::string& error, const std::string& what) {
    if (ok) {
      Append16(0xFFFF);
      ok = Flush();
    }
    const bool ended = PQputCopyEnd(pg_, ok ? nullptr : "stopped") == 1 && Flushed(pg_);
    PQsetnonblocking(pg_, 0);
    Result r(NextResult(pg_));
    while (PGresult* rest = NextResult(pg_)) PQclear(rest);
    if (ok && ended && r.Ok()) return true;
    if (error.empty()) error = DuplicateKeyOf(r.get(), what);
    if (error.empty()) error = Message(pg_, what);
    return false;
  }

 private:
  bool Flush() {
    const bool sent = PQputCopyData(pg_, buffer_.data(), static_cast<int>(buffer_.size())) == 1 && Flushed(pg_);
    buffer_.clear();
    return sent;
  }
  void Append16(std::uint16_t v) {
    const char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
    buffer_.append(b, 2);
  }
  void Append32(std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    buffer_.append(b, 4);
  }
  PGconn* pg_;
  std::string buffer_;
};

}  // namespace

std::string ProgramsRole() {
  const char* role = std::getenv("BRQ_PROGRAMS_ROLE");
  return role && *role ? role : "brq";
}

bool CreateFilled(const std::string& path, const RecordFileInfo& shape,
                  const std::function<bool(const RecordSink&)>& fill,
                  const std::function<bool(const RecordWalk&)>& check, std::string& error, ServerChange* change) {
  const auto name = FileName(path);
  if (!name) {
    error = NotAName(path);
    return false;
  }
  Conn c;
  if (!c.Open(error, true) || !c.OwnerConnected(error)) return false;
  PGconn* pg = c.get();
  if (!Exec(pg, "BEGIN", error)) return false;
  auto fail = [&] {
    std::string ignored;
    Exec(pg, "ROLLBACK", ignored);
    return false;
  };
  std::string grantee;
  ServerChange prepared;
  bool found = false;
  if (!PrepareCatalog(pg, true, found, grantee, prepared, error)) return fail();
  // The file's id: the catalog's next, passed over while a table or index
  // of that number is there. A restore of a backup brings the catalog and
  // its next id back as they were, but leaves the record tables of files
  // made after the backup: those are neither this file's to take nor to drop.
  std::string id;
  while (id.empty()) {
    Result next(Query(pg,
                      "SELECT n, (to_regclass('brq_rec_' || n) IS NULL AND to_regclass('brq_rec_' || n || '_k') IS NULL"
                      " AND NOT EXISTS(SELECT FROM brq_file WHERE id = n))::int"
                      " FROM nextval(pg_get_serial_sequence('brq_file', 'id')) n",
                      {}));
    if (!next.Ok() || next.Rows() != 1) {
      error = Message(pg, *name);
      return fail();
    }
    if (next.TextInt(0, 1) != 0) id = next.Text(0, 0);
  }
  Result ins(Query(pg,
                "INSERT INTO brq_file(id, name, record_length, key_length, duplicates) OVERRIDING SYSTEM VALUE"
                " VALUES($1, $2, $3, $4, $5) ON CONFLICT (name) DO NOTHING RETURNING id",
                {id, *name, std::to_string(shape.recordLength), std::to_string(shape.keyLength),
                 shape.duplicates ? "true" : "false"}));
  if (!ins.Ok()) {
    error = Message(pg, *name);
    return fail();
  }
  if (ins.Rows() != 1) {
    error = *name + ": already exists";
    return fail();
  }
  const std::string t = RecordTable(std::atoi(ins.Text(0, 0).c_str()));
  std::string ddl = "CREATE TABLE " + t +
                    "(id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, k bytea NOT NULL, data bytea NOT NULL,"
                    " ver bigint NOT NULL DEFAULT 1);";
  ddl += shape.duplicates ? "CREATE INDEX " + t + "_k ON " + t + "(k, id);"
                          : "CREATE UNIQUE INDEX " + t + "_k ON " + t + "(k);";
  if (!grantee.empty()) ddl += "GRANT SELECT, INSERT, UPDATE, DELETE ON " + t + " TO " + grantee + ";";
  if (!Exec(pg, ddl, error)) return fail();
  if (fill) {
    // The records go in through COPY, in the order given (their ids follow
    // it), and are checked before anything is committed.
    const std::string copySql = "COPY " + t + "(k, data) FROM STDIN (FORMAT binary)";
    Result copy(PQsendQuery(pg, copySql.c_str()) == 1 ? NextResult(pg) : nullptr);
    if (PQresultStatus(copy.get()) != PGRES_COPY_IN) {
      error = Message(pg, *name);
      return fail();
    }
    CopyIn in(pg);
    std::size_t n = 0;
    const bool filled = fill([&](std::string_view record) {
      ++n;
      if (record.size() != shape.recordLength) {
        error = *name + ": record " + std::to_string(n) + " has the length " + std::to_string(record.size()) +
                ", not " + std::to_string(shape.recordLength);
        return false;
      }
      return in.Put(record.substr(0, shape.keyLength), record);
    });
    if (!in.End(filled, error, *name)) return fail();
    const std::string byKey = "SELECT data FROM " + t + " ORDER BY k, id";
    if (!check([&](const std::function<void(std::string_view)>& visit) {
          return Stream(pg, byKey, visit, *name, error);
        })) {
      if (error.empty()) error = *name + ": the copy does not hold the same records";
      return fail();
    }
  }
  if (!Commit(pg, error)) return false;
  if (change) *change = std::move(prepared);
  return true;
}

bool CreateFile(const std::string& path, std::uint16_t recordLength, std::uint16_t keyLength, bool duplicates,
                std::string& error, ServerChange* change) {
  RecordFileInfo shape;
  shape.recordLength = recordLength;
  shape.keyLength = keyLength;
  shape.duplicates = duplicates;
  return CreateFilled(path, shape, nullptr, nullptr, error, change);
}

bool ReadFileInfo(const std::string& path, RecordFileInfo& info, std::string& error) {
  return OnFile(path, error, [&](PGconn* pg, const std::string& name, const Described& d) {
    Result count(Query(pg, ("SELECT count(*) FROM " + RecordTable(d.id)).c_str(), {}));
    if (!count.Ok()) {
      error = Message(pg, name);
      return false;
    }
    info = d.info;
    info.records = static_cast<std::uint64_t>(count.TextInt(0, 0));
    return true;
  });
}

struct FileRecords::Pull {
  Conn conn;
  std::optional<RowPuller> rows;
};

FileRecords::FileRecords() = default;
FileRecords::~FileRecords() = default;

bool FileRecords::Open(const std::string& path, RecordOrder order, std::string& error) {
  auto pull = std::make_unique<Pull>();
  std::string name;
  Described d;
  if (!pull->conn.Open(error) || !Describe(pull->conn, path, name, d, error)) return false;
  // One statement, so one snapshot of the file.
  const std::string sql =
      "SELECT data FROM " + RecordTable(d.id) + (order == RecordOrder::Key ? " ORDER BY k, id" : " ORDER BY id");
  pull->rows.emplace(pull->conn.get(), name);
  if (!pull->rows->Start(sql, error)) return false;
  pull_ = std::move(pull);
  return true;
}

Pulled FileRecords::Next(std::string_view& record, std::string& error) { return pull_->rows->Next(record, error); }

bool Remove(const std::string& path, std::string& error) {
  Conn c;
  if (!c.Open(error)) return false;
  PGconn* pg = c.get();
  const auto name = FileName(path);
  if (!name) {
    error = NotAName(path);
    return false;
  }
  if (!c.catalog()) {
    error = *name + ": no such file";
    return false;
  }
  if (!Exec(pg, "BEGIN", error)) return false;
  Result del(Query(pg, "DELETE FROM brq_file WHERE name = $1 RETURNING id", {*name}));
  if (!del.Ok() || del.Rows() != 1) {
    error = del.Ok() ? *name + ": no such file" : Message(pg, *name);
    Exec(pg, "ROLLBACK", error);
    return false;
  }
  if (!Exec(pg, "DROP TABLE " + RecordTable(static_cast<int>(del.TextInt(0, 0))), error)) {
    Exec(pg, "ROLLBACK", error);
    return false;
  }
  return Exec(pg, "COMMIT", error);
}

bool Verify(const std::string& path, std::vector<std::string>& problems, std::string& error) {
  return OnFile(path, error, [&](PGconn* pg, const std::string& name, const Described& d) {
    const std::string t = RecordTable(d.id);
    Result index(Query(pg, "SELECT indisunique::int FROM pg_index WHERE indexrelid = to_regclass($1)", {t + "_k"}));
    if (!index.Ok() || index.Rows() != 1) {
      problems.push_back("the key index is missing");
    } else if ((index.TextInt(0, 0) != 0) == d.info.duplicates) {
      problems.push_back("the key index does not match the duplicates setting");
    }
    const std::string rows =
        "SELECT id, length(data), substring(data from 1 for $2::int) = k, ver FROM " + t +
        " WHERE length(data) <> $1::int OR substring(data from 1 for $2::int) <> k OR ver < 1 ORDER BY id";
    Result bad(Query(pg, rows.c_str(), {std::to_string(d.info.recordLength), std::to_string(d.info.keyLength)}));
    if (!bad.Ok()) {
      error = Message(pg, name);
      return false;
    }
    for (int i = 0; i < bad.Rows(); ++i) {
      const std::string id = bad.Text(i, 0);
      if (bad.TextInt(i, 1) != d.info.recordLength) {
        problems.push_back("record " + id + ": length " + bad.Text(i, 1) + ", not " +
                           std::to_string(d.info.recordLength));
      } else if (bad.Text(i, 2) != "t") {
        problems.push_back("record " + id + ": key is not the head of the record");
      }
      if (bad.TextInt(i, 3) < 1) problems.push_back("record " + id + ": bad version");
    }
    return true;
  });
}

bool ListFiles(std::vector<std::string>& names, std::string& error) {
  names.clear();
  Conn c;
  if (!c.Open(error)) return false;
  if (!c.catalog()) return true;
  PGconn* pg = c.get();
  Result r(server::Exec(pg, "SELECT name FROM brq_file"));
  if (!r.Ok()) {
    error = Message(pg, "record server");
    return false;
  }
  for (int i = 0; i < r.Rows(); ++i) names.push_back(r.Text(i, 0));
  return true;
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


bool ListLocks(const std::string& path, std::vector<HeldLock>& locks, std::string& error) {
  return OnFile(path, error, [&](PGconn* pg, const std::string& name, const Described& d) {
    const std::string sql =
        "SELECT l.objid::bigint, coalesce(a.application_name, ''), r.k, (r.id IS NOT NULL)::int"
        " FROM pg_locks l LEFT JOIN pg_stat_activity a ON a.pid = l.pid LEFT JOIN " +
        RecordTable(d.id) +
        " r ON r.id = l.objid::bigint"
        " WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2 AND l.classid::bigint = $1"
        " AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) ORDER BY 1";
    // Holders of this machine whose process has ended are waited for until
    // the server has ended their sessions, as the engine waits for them.
    const auto deadline = std::chrono::steady_clock::now() + kHolderWait;
    while (true) {
      Result r(Query(pg, sql.c_str(), {std::to_string(d.id)}));
      if (!r.Ok()) {
        error = Message(pg, name);
        return false;
      }
      bool ended = false;
      for (int i = 0; i < r.Rows(); ++i) ended = ended || HolderEnded(r.Text(i, 1));
      if (ended && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kHolderPoll);
        continue;
      }
      for (int i = 0; i < r.Rows(); ++i) {
        HeldLock held;
        held.recordId = r.TextInt(i, 0);
        held.exists = r.TextInt(i, 3) != 0;
        if (held.exists) {
          // The key comes as bytea text ("\x4142..."): back to bytes.
          size_t n = 0;
          unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r.get(), i, 2)), &n);
          if (bytes) held.key.assign(reinterpret_cast<const char*>(bytes), n);
          PQfreemem(bytes);
        }
        held.client = DescribeClient(r.Text(i, 1), &held.pid);
        locks.push_back(std::move(held));
      }
      return true;
    }
  });
}

}  // namespace brq::server
