// Whole-file work on the record server: what recordfile.h does for local
// files, for the files in a server's catalog (see server.cpp for the schema).
#include "engine/serverfile.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/server.h"

namespace brq::server {

namespace {

class Conn {
 public:
  bool Open(std::string& error) {
    // Connect reports anything other than success with libpq's reason in `error`; the "record
    // server: " prefix makes the caller's message name where the failure happened.
    if (Connect(Setting(), pg_, error) == BtrStatus::Success) return true;
    error = "record server: " + error;
    return false;
  }
  ~Conn() { PQfinish(pg_); }
  PGconn* get() const { return pg_; }

 private:
  PGconn* pg_ = nullptr;
};

// A statement with text parameters; `binary` asks for the results as bytes.
PGresult* Query(PGconn* pg, const char* sql, std::initializer_list<std::string> params, bool binary = false) {
  // There is room for eight parameters, and every call in this file passes four or fewer. The
  // strings in `params` outlive the call, so their c_str() pointers stay valid through
  // PQexecParams.
  const char* values[8] = {};
  int n = 0;
  for (const auto& p : params) values[n++] = p.c_str();
  // Parameters go as text with no declared types, so the server infers each one from its use in
  // the statement.
  return PQexecParams(pg, sql, n, nullptr, values, nullptr, nullptr, binary ? 1 : 0);
}

// libpq's message ends in a newline, so it is trimmed to one line: "ERROR:  x\n" with what "f"
// becomes "f: ERROR:  x".
std::string Message(PGconn* pg, const std::string& what) {
  std::string m = PQerrorMessage(pg);
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return what + ": " + m;
}

// Whether a statement failed because the database holds no catalog: no
// file was ever made there.
bool NoCatalog(const Result& r) {
  const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
  // 42P01 is PostgreSQL's undefined_table. It is raised here when brq_file itself is absent.
  return state && std::strcmp(state, "42P01") == 0;
}

// The file's catalog id, which names its record table through RecordTable, and its shape as the
// catalog records it.
struct Described {
  int id = 0;
  RecordFileInfo info;
};

// The catalog row of a file.
bool Describe(PGconn* pg, const std::string& path, std::string& name, Described& d, std::string& error) {
  const auto n = FileName(path);
  if (!n) {
    error = path + ": not a record file name";
    return false;
  }
  name = *n;
  Result r(Query(pg,
                 "SELECT id, record_length, key_length, duplicates::int, records FROM brq_file WHERE name = $1",
                 {name}));
  if (!r.Ok()) {
    // A database that has no catalog yet holds no files, so the caller is told "no such file"
    // rather than given the server's error.
    error = NoCatalog(r) ? name + ": no such file" : Message(pg, name);
    return false;
  }
  // The name is UNIQUE in brq_file, so the only other count possible is zero rows, when no file
  // has that name.
  if (r.Rows() != 1) {
    error = name + ": no such file";
    return false;
  }
  d.id = static_cast<int>(r.TextInt(0, 0));
  d.info.recordLength = static_cast<std::uint16_t>(r.TextInt(0, 1));
  d.info.keyLength = static_cast<std::uint16_t>(r.TextInt(0, 2));
  // `duplicates` is selected as ::int, so it arrives as the text "0" or "1", and TextInt reads it
  // like the other columns.
  d.info.duplicates = r.TextInt(0, 3) != 0;
  // The catalog stores no page size; every server file reports the fixed kPageSize.
  d.info.pageSize = kPageSize;
  d.info.records = static_cast<std::uint64_t>(r.TextInt(0, 4));
  return true;
}

// Does `work(pg, name, d)` on a new connection with the name and the catalog
// row of the file `path`; false with the reason when none can be had.
template <typename Work>
bool OnFile(const std::string& path, std::string& error, Work&& work) {
  Conn conn;
  std::string name;
  Described d;
  // The steps short-circuit, so `work` runs only with an open connection and a described file. The
  // connection closes when OnFile returns, after `work` is done.
  return conn.Open(error) && Describe(conn.get(), path, name, d, error) && work(conn.get(), name, d);
}

// PQexec runs every statement in a multi-statement string, which is how kCatalogSchema and the DDL
// below each go in one call.
bool Exec(PGconn* pg, const std::string& sql, std::string& error) {
  Result r(PQexec(pg, sql.c_str()));
  if (r.Ok()) return true;
  error = Message(pg, "record server");
  return false;
}

// The catalog and the counting trigger, made once per database (by the first
// file made there). A record table's trigger gets its file's id and whether
// the file counts duplicates.
constexpr const char* kCatalogSchema = R"sql(
CREATE TABLE IF NOT EXISTS brq_file(
  id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  name text NOT NULL UNIQUE,
  record_length integer NOT NULL CHECK (record_length BETWEEN 1 AND 4096),
  key_length integer NOT NULL CHECK (key_length BETWEEN 1 AND 255 AND key_length <= record_length),
  duplicates boolean NOT NULL,
  records bigint NOT NULL DEFAULT 0,
  dupes bigint NOT NULL DEFAULT 0);
CREATE OR REPLACE FUNCTION brq_counted() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE
  file integer := TG_ARGV[0]::integer;
  newer boolean := false;
  older boolean := false;
  others constant text := format('SELECT EXISTS(SELECT 1 FROM %I.%I WHERE k = $1 AND id <> $2)',
                                 TG_TABLE_SCHEMA, TG_TABLE_NAME);
BEGIN
  IF TG_ARGV[1] = 'dup' THEN
    IF TG_OP IN ('INSERT', 'UPDATE') THEN EXECUTE others INTO newer USING NEW.k, NEW.id; END IF;
    IF TG_OP IN ('DELETE', 'UPDATE') THEN EXECUTE others INTO older USING OLD.k, OLD.id; END IF;
  END IF;
  UPDATE brq_file SET
    records = records + CASE TG_OP WHEN 'INSERT' THEN 1 WHEN 'DELETE' THEN -1 ELSE 0 END,
    dupes = dupes + newer::int - older::int
  WHERE id = file;
  RETURN NULL;
END $f$;
)sql";

}  // namespace

// The whole file is made in one transaction: the catalog if it is missing, then the catalog row,
// the record table, its key index and its triggers. Any failure rolls all of it back, so a catalog
// row never exists without its table.
bool CreateFile(const std::string& path, std::uint16_t recordLength, std::uint16_t keyLength, bool duplicates,
                std::string& error) {
  const auto name = FileName(path);
  if (!name) {
    error = path + ": not a record file name";
    return false;
  }
  Conn c;
  if (!c.Open(error)) return false;
  PGconn* pg = c.get();
  if (!Exec(pg, "BEGIN", error)) return false;
  // A ROLLBACK that succeeds leaves the earlier reason in `error` untouched.
  auto fail = [&] {
    Exec(pg, "ROLLBACK", error);
    return false;
  };
  // One maker of the catalog at a time.
  if (!Exec(pg, "SELECT pg_advisory_xact_lock(1112691505)", error) || !Exec(pg, kCatalogSchema, error)) return fail();
  // With ON CONFLICT DO NOTHING, a taken name returns zero rows instead of an error, and the
  // transaction stays usable for the ROLLBACK. The table's CHECKs still reject a shape such as
  // keyLength 300, or a key longer than its record.
  Result ins(Query(pg,
                "INSERT INTO brq_file(name, record_length, key_length, duplicates) VALUES($1, $2, $3, $4)"
                " ON CONFLICT (name) DO NOTHING RETURNING id",
                {*name, std::to_string(recordLength), std::to_string(keyLength), duplicates ? "true" : "false"}));
  if (!ins.Ok()) {
    error = Message(pg, *name);
    return fail();
  }
  if (ins.Rows() != 1) {
    error = *name + ": already exists";
    return fail();
  }
  const std::string id = ins.Text(0, 0);
  const std::string t = RecordTable(std::atoi(id.c_str()));
  std::string ddl = "CREATE TABLE " + t +
                    "(id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, k bytea NOT NULL, data bytea NOT NULL,"
                    " ver bigint NOT NULL DEFAULT 1);";
  // For a file with duplicates, the index on (k, id) serves ForEach's "ORDER BY k, id". For a file
  // without them, the unique index on k makes a second record with the same key fail.
  ddl += duplicates ? "CREATE INDEX " + t + "_k ON " + t + "(k, id);" : "CREATE UNIQUE INDEX " + t + "_k ON " + t + "(k);";
  // The trigger receives the file id and "dup" or "unique". Inserting a key already held once
  // finds another row, so `newer` is true and dupes goes up by 1. Deleting one of two rows with
  // the same key sets `older`, and dupes goes down by 1. In either case records moves by ±1.
  ddl += "CREATE TRIGGER counted AFTER INSERT OR DELETE ON " + t + " FOR EACH ROW EXECUTE FUNCTION brq_counted('" +
         id + "', '" + (duplicates ? "dup" : "unique") + "');";
  if (duplicates) {
    // Only files with duplicates count rekeying. An update that changes k leaves records as it is
    // (the ELSE 0 branch) and moves dupes by newer − older.
    ddl += "CREATE TRIGGER rekeyed AFTER UPDATE OF k ON " + t +
           " FOR EACH ROW WHEN (OLD.k IS DISTINCT FROM NEW.k) EXECUTE FUNCTION brq_counted('" + id + "', 'dup');";
  }
  if (!Exec(pg, ddl, error)) return fail();
  return Exec(pg, "COMMIT", error);
}

bool ReadFileInfo(const std::string& path, RecordFileInfo& info, std::string& error) {
  // Only the catalog row is read; the record table is not touched.
  return OnFile(path, error, [&](PGconn*, const std::string&, const Described& d) {
    info = d.info;
    return true;
  });
}

bool ForEach(const std::string& path, const std::function<void(std::string_view record)>& visit,
             std::string& error, RecordOrder order) {
  return OnFile(path, error, [&](PGconn* pg, const std::string& name, const Described& d) {
    // The records stream, one at a time as they come (libpq's single-row
    // mode): a file of any size, never all of it in memory at once. One
    // statement, so one snapshot of the file.
    const std::string sql =
        "SELECT data FROM " + RecordTable(d.id) + (order == RecordOrder::Key ? " ORDER BY k, id" : " ORDER BY id");
    // Results come in binary format 1, so Bytes gives the raw record. Single-row mode has to be
    // chosen right after sending, before the first PQgetResult.
    if (PQsendQueryParams(pg, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1) != 1 ||
        PQsetSingleRowMode(pg) != 1) {
      error = Message(pg, name);
      return false;
    }
    bool ok = true;
    // The loop drains every result until null, even after a failure, so the connection is never
    // left busy. The stream ends with a PGRES_TUPLES_OK that carries no rows.
    while (PGresult* row = PQgetResult(pg)) {
      Result r(row);
      const ExecStatusType st = PQresultStatus(row);
      if (st == PGRES_SINGLE_TUPLE) {
        // Once a failure is seen, the rows after it are still read but are not handed to `visit`.
        if (ok) visit(r.Bytes(0, 0));
      } else if (st != PGRES_TUPLES_OK && ok) {
        // Rows already given stay given; the caller learns that the rest failed.
        error = Message(pg, name);
        ok = false;
      }
    }
    return ok;
  });
}

// The catalog row and the record table go in one transaction, so neither is ever removed without
// the other.
bool Remove(const std::string& path, std::string& error) {
  Conn c;
  if (!c.Open(error)) return false;
  PGconn* pg = c.get();
  const auto name = FileName(path);
  if (!name) {
    error = path + ": not a record file name";
    return false;
  }
  if (!Exec(pg, "BEGIN", error)) return false;
  // RETURNING id gives the number of the table to drop.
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
    // to_regclass yields null for a missing index, which matches no row of pg_index, so zero rows
    // means the index is missing.
    Result index(Query(pg, "SELECT indisunique::int FROM pg_index WHERE indexrelid = to_regclass($1)", {t + "_k"}));
    if (!index.Ok() || index.Rows() != 1) {
      problems.push_back("the key index is missing");
    } else if ((index.TextInt(0, 0) != 0) == d.info.duplicates) {
      problems.push_back("the key index does not match the duplicates setting");
    }
    // The counters kept by the triggers are set against fresh counts. For keys a, a, a, b:
    // count(*) − count(DISTINCT k) = 4 − 2 = 2, which is the dupes the trigger added, 0 + 1 + 1
    // for the three a's.
    const std::string counts = "SELECT f.records, f.dupes, (SELECT count(*) FROM " + t +
                               "), (SELECT count(*) - count(DISTINCT k) FROM " + t + ") FROM brq_file f WHERE f.id = $1";
    Result kept(Query(pg, counts.c_str(), {std::to_string(d.id)}));
    if (!kept.Ok() || kept.Rows() != 1) {
      error = Message(pg, name);
      return false;
    }
    for (int col : {0, 1}) {
      const long long k = kept.TextInt(0, col), n = kept.TextInt(0, col + 2);
      // A file without duplicates has no trigger that moves dupes, so only its records count is
      // compared.
      if (col == 1 && !d.info.duplicates) continue;
      if (k != n) {
        problems.push_back(std::string(col == 0 ? "records" : "duplicate keys") + ": the file says " +
                           std::to_string(k) + ", there are " + std::to_string(n));
      }
    }
    // Only records that break a rule come back: a wrong length, data that does not begin with the
    // key, or ver below 1.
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
      // A record of the wrong length is reported for its length alone. With recordLength 100, a
      // 90-byte record 7 gives "record 7: length 90, not 100". The version is checked separately.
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
  // `names` is cleared first, so it is empty on failure and when the database has no catalog. The
  // query has no ORDER BY, so names come in the order the server returns them.
  names.clear();
  Conn c;
  if (!c.Open(error)) return false;
  PGconn* pg = c.get();
  Result r(PQexec(pg, "SELECT name FROM brq_file"));
  if (!r.Ok()) {
    if (NoCatalog(r)) return true;
    error = Message(pg, "record server");
    return false;
  }
  for (int i = 0; i < r.Rows(); ++i) names.push_back(r.Text(i, 0));
  return true;
}

bool ListLocks(const std::string& path, std::vector<HeldLock>& locks, std::string& error) {
  return OnFile(path, error, [&](PGconn* pg, const std::string& name, const Described& d) {
    // Granted advisory locks with two int4 keys (objsubid 2) whose first key is this file's id;
    // the second key, objid, is read as the record id. The LEFT JOIN marks a lock whose record is
    // gone as not existing. Only the current database's locks count.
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
      // If any holder is a program of this machine that has ended, the locks are asked for again
      // every kHolderPoll until kHolderWait runs out. After that, they are reported as they stand.
      for (int i = 0; i < r.Rows(); ++i) ended = ended || HolderEnded(r.Text(i, 1));
      if (ended && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kHolderPoll);
        continue;
      }
      // Locks are appended to `locks`, which is not cleared beforehand.
      for (int i = 0; i < r.Rows(); ++i) {
        HeldLock held;
        held.recordId = r.TextInt(i, 0);
        held.exists = r.TextInt(i, 3) != 0;
        if (held.exists) {
          // The key comes as bytea text ("\x4142..."): back to bytes.
          size_t n = 0;
          // PQunescapeBytea allocates its result, which PQfreemem releases. A null result leaves
          // the key empty.
          unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r.get(), i, 2)), &n);
          if (bytes) held.key.assign(reinterpret_cast<const char*>(bytes), n);
          PQfreemem(bytes);
        }
        // DescribeClient sets `pid` to the holder's process id when the holder is on this machine,
        // and to 0 otherwise.
        held.client = DescribeClient(r.Text(i, 1), &held.pid);
        locks.push_back(std::move(held));
      }
      return true;
    }
  });
}

}  // namespace brq::server
