// Whole-file work on the record server: what localfile.h does for local
// files, for the files in a server's catalog (see server.cpp for the schema).
#include "admin/serverfile.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "admin/makerlock.h"
#include "admin/messages.h"
#include "admin/servercatalog.h"
#include "admin/serversession.h"
#include "admin/serversql.h"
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
