// The records of a record file read in order, copied and compared, a file
// of either home (recordcopy.h). Each file's records are pulled one at a
// time (RecordsInOrder), never all held in memory.
#include "admin/recordcopy.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "admin/interruptions.h"
#include "admin/localdb.h"
#include "admin/localfile.h"
#include "admin/messages.h"
#include "admin/servercatalog.h"
#include "admin/serverfile.h"
#include "admin/serversql.h"
#include "engine/engine.h"
#include "engine/serverconnect.h"

namespace brq {

namespace {

// The records of a file, pulled one at a time in the order given, never
// all held in memory: of a local file, or, with the record server in force
// when it is opened, of the file on the server.
class RecordsInOrder {
 public:
  bool Open(const std::string& path, RecordOrder order, std::string& error) {
    if (server::InUse()) {
      server_ = std::make_unique<server::FileRecords>();
      return server_->Open(path, order, error);
    }
    if (!db_.Open(path, error)) return false;
    path_ = path;
    all_.emplace(db_.get(), order == RecordOrder::Key ? "SELECT data FROM rec ORDER BY k, id"
                                                      : "SELECT data FROM rec ORDER BY id");
    if (all_->ok()) return true;
    error = path + ": " + db_.Error();
    return false;
  }
  // Once opened: the next record (valid until the next pull), the end, or
  // the failure (with the reason).
  server::Pulled Next(std::string_view& record, std::string& error) {
    if (server_) return server_->Next(record, error);
    const int rc = sqlite3_step(**all_);
    if (rc == SQLITE_ROW) {
      record = std::string_view(static_cast<const char*>(sqlite3_column_blob(**all_, 0)),
                                static_cast<std::size_t>(sqlite3_column_bytes(**all_, 0)));
      return server::Pulled::Record;
    }
    if (rc == SQLITE_DONE) return server::Pulled::End;
    error = path_ + ": " + db_.Error();
    return server::Pulled::Failed;
  }

 private:
  Db db_;
  std::string path_;
  std::optional<Query> all_;
  std::unique_ptr<server::FileRecords> server_;
};

}  // namespace

bool ForEachRecord(const std::string& path, const std::function<void(std::string_view record)>& visit,
                   std::string& error, RecordOrder order) {
  RecordsInOrder records;
  if (!records.Open(path, order, error)) return false;
  std::string_view record;
  server::Pulled got;
  while ((got = records.Next(record, error)) == server::Pulled::Record) visit(record);
  return got == server::Pulled::End;
}

namespace {

// Makes one home the one in force for as long as it lives.
class HomeScope {
 public:
  HomeScope(bool onServer, const std::string& server) : saved_(RecordServer()) {
    SetRecordServer(onServer ? server : std::string());
  }
  ~HomeScope() { SetRecordServer(saved_); }
  HomeScope(const HomeScope&) = delete;
  HomeScope& operator=(const HomeScope&) = delete;

 private:
  std::string saved_;
};

// The shape of `file` (with its record count), with its home in force
// (`server`: the setting of the record server).
bool ReadShape(const RecordFileRef& file, const std::string& server, RecordFileInfo& info, std::string& error) {
  HomeScope home(file.onServer, server);
  return ReadRecordFileInfo(file.path, info, error);
}

// The records of `file` opened in `records`, with its home in force while
// it is opened; pulled afterwards whatever home is in force.
bool OpenRecords(const RecordFileRef& file, const std::string& server, RecordOrder order, RecordsInOrder& records,
                 std::string& error) {
  HomeScope home(file.onServer, server);
  return records.Open(file.path, order, error);
}

// True, with the reason, once SIGINT or SIGTERM has come while the admin
// tool notes them (Interruptions): the work stops there.
bool Interrupted(std::string& error) {
  if (!Interruptions::Seen()) return false;
  error = "interrupted";
  return true;
}

// Whether the records handed on one by one in key order are the records
// `other` gives, record for record and byte for byte, neither side ever held
// in memory.
class Matching {
 public:
  explicit Matching(RecordsInOrder& other) : other_(other) {}
  // The next record of the one side; nothing more is looked at once the
  // two are told apart, or once the other side failed.
  void Add(std::string_view record) {
    if (told_) return;
    if (Interrupted(error_)) {
      told_ = failed_ = true;
      return;
    }
    std::string_view theirs;
    const server::Pulled got = other_.Next(theirs, error_);
    told_ = got != server::Pulled::Record || theirs != record;
    failed_ = got == server::Pulled::Failed;
    if (!told_) ++count_;
  }
  bool Told() const { return told_; }
  // Once the one side has ended: Same where the other ends there too. False
  // with the reason where the other side failed.
  bool End(Likeness& likeness, std::string& error) {
    if (!told_) {
      std::string_view theirs;
      const server::Pulled got = other_.Next(theirs, error_);
      told_ = got != server::Pulled::End;
      failed_ = got == server::Pulled::Failed;
      likeness = told_ ? Likeness::OtherRecords : Likeness::Same;
    } else {
      likeness = Likeness::OtherRecords;
    }
    if (failed_) error = error_;
    return !failed_;
  }
  // How many records matched.
  std::uint64_t count() const { return count_; }

 private:
  RecordsInOrder& other_;
  std::uint64_t count_ = 0;
  bool told_ = false;
  bool failed_ = false;
  std::string error_;
};

// Fills the new local file `made` (whose keys are `keyLength` long), in one
// engine transaction, with the records `fill` hands on.
bool FillLocal(const NewRecordFile& made, const std::string& path, std::uint16_t keyLength,
               const std::function<bool(const server::RecordSink&)>& fill, std::string& error) {
  PositionBlock block{};
  int st = EngineOpenPath(made.unfinished(), block);
  if (st != BtrStatus::Success) {
    error = path + ": cannot open, status " + std::to_string(st);
    return false;
  }
  std::uint32_t len = 0;
  std::vector<std::uint8_t> record, key(kMaxKeyLength);
  st = EngineCall(BtrOp::BeginTransaction, block, {}, len, {}, 0);
  const bool filled = st == BtrStatus::Success && fill([&](std::string_view r) {
    record.assign(r.begin(), r.end());
    len = static_cast<std::uint32_t>(record.size());
    st = EngineCall(BtrOp::Insert, block, record, len, key, 0);
    if (st == BtrStatus::DuplicateKey) error = DuplicateKeyMet(path, r.substr(0, keyLength));
    return st == BtrStatus::Success;
  });
  if (filled) st = EngineCall(BtrOp::EndTransaction, block, {}, len, {}, 0);
  if (!filled || st != BtrStatus::Success) {
    EngineCall(BtrOp::AbortTransaction, block, {}, len, {}, 0);
    if (error.empty()) error = path + ": cannot write the records, status " + std::to_string(st);
  }
  EngineCall(BtrOp::Close, block, {}, len, {}, 0);
  return filled && st == BtrStatus::Success;
}

}  // namespace

bool TakeSource(const RecordFileRef& file, LocalFileHeld& held, std::string& error) {
  if (file.onServer && !ServerSet(error)) return false;
  if (!file.onServer && !held.Take(file.path, error)) return false;
  HomeScope home(file.onServer, RecordServer());
  std::vector<std::string> problems;
  if (!VerifyRecordFile(file.path, problems, error)) return false;
  if (problems.empty()) return true;
  error = file.path + ": brqadmin verify finds it damaged: " + problems.front();
  if (problems.size() > 1) error += " (and " + std::to_string(problems.size() - 1) + " more)";
  return false;
}

bool CopyRecordFile(const RecordFileRef& from, const RecordFileRef& to, std::size_t& copied, std::string& error,
                    ServerChange* change) {
  copied = 0;
  const std::string server = RecordServer();
  if ((from.onServer || to.onServer) && !ServerSet(error)) return false;
  LocalFileHeld held;
  if (!TakeSource(from, held, error)) return false;
  // The source is read twice, record by record as it comes: in the order
  // its records were inserted to fill the copy (so Step Next goes the same
  // way on both), and in key order for the check.
  RecordFileInfo info;
  if (!ReadShape(from, server, info, error)) return false;
  auto fill = [&](const server::RecordSink& put) {
    RecordsInOrder records;
    if (!OpenRecords(from, server, RecordOrder::Insertion, records, error)) return false;
    std::string_view record;
    while (!Interrupted(error)) {
      switch (records.Next(record, error)) {
        case server::Pulled::Record:
          if (!put(record)) return false;
          break;
        case server::Pulled::End: return true;
        case server::Pulled::Failed: return false;
      }
    }
    return false;
  };
  // The copy holds the source's records, record for record, as
  // CompareRecordFiles tells it.
  std::uint64_t checked = 0;
  auto holdsTheSame = [&](const server::RecordWalk& walk) {
    RecordsInOrder source;
    if (!OpenRecords(from, server, RecordOrder::Key, source, error)) return false;
    Matching matching(source);
    Likeness likeness = Likeness::Same;
    if (!walk([&](std::string_view r) { matching.Add(r); }) || !matching.End(likeness, error)) return false;
    checked = matching.count();
    return likeness == Likeness::Same;
  };
  HomeScope home(to.onServer, server);
  if (to.onServer && from.onServer) {
    // The copy's records are read on connections of their own while its
    // transaction holds the catalog: a change of the database's form made
    // in that transaction would hold what they read. The database is
    // brought to this version's form first, in a transaction of its own.
    ServerChange upgraded;
    if (!server::Upgrade(upgraded, error)) return false;
    if (change) *change = upgraded;
    if (!server::CreateFilled(to.path, info, fill, holdsTheSame, error)) return false;
  } else if (to.onServer) {
    if (!server::CreateFilled(to.path, info, fill, holdsTheSame, error, change)) return false;
  } else {
    // Made, filled and checked where no program looks, and put in place
    // once whole; what does not come so far goes again with `made`.
    NewRecordFile made;
    if (!CreateRecordFile(made, to.path, info.recordLength, info.keyLength, info.duplicates, error)) return false;
    const bool ok = FillLocal(made, to.path, info.keyLength, fill, error) &&
                    holdsTheSame([&](const std::function<void(std::string_view)>& visit) {
                      return ForEachRecord(made.unfinished(), visit, error);
                    });
    if (!ok) {
      error = error.empty() ? to.path + ": the copy does not hold the same records" : made.Told(error);
      return false;
    }
    if (Interrupted(error) || !made.PutInPlace(error)) return false;
  }
  copied = checked;
  return true;
}

bool CompareRecordFiles(const RecordFileRef& a, const RecordFileRef& b, Likeness& likeness, std::uint64_t& records,
                        std::string& error) {
  records = 0;
  const std::string server = RecordServer();
  if ((a.onServer || b.onServer) && !ServerSet(error)) return false;
  RecordFileInfo shapeA, shapeB;
  if (!ReadShape(a, server, shapeA, error) || !ReadShape(b, server, shapeB, error)) return false;
  if (shapeA.recordLength != shapeB.recordLength || shapeA.keyLength != shapeB.keyLength ||
      shapeA.duplicates != shapeB.duplicates) {
    likeness = Likeness::OtherShape;
    return true;
  }
  // Both read at once, each on its own connection or handle, record for
  // record in key order; neither is ever held in memory.
  RecordsInOrder inA, inB;
  if (!OpenRecords(a, server, RecordOrder::Key, inA, error) || !OpenRecords(b, server, RecordOrder::Key, inB, error)) {
    return false;
  }
  Matching matching(inB);
  std::string_view record;
  server::Pulled got = server::Pulled::End;
  while (!matching.Told() && (got = inA.Next(record, error)) == server::Pulled::Record) matching.Add(record);
  if (got == server::Pulled::Failed || !matching.End(likeness, error)) return false;
  records = matching.count();
  return true;
}

}  // namespace brq
