// The record engine against the same work done more simply, in the same run:
//   raw    raw SQLite on a file of the engine's own format and settings (WAL,
//          synchronous=FULL): one prepared statement execution per call, as
//          the engine makes it (a fresh seek for every get greater)
//   kv     raw SQLite on a minimal key/value table (k BLOB PRIMARY KEY, v
//          BLOB, WITHOUT ROWID), same settings
//   fsync  (writes) a bare write of one page and fdatasync on a plain file:
//          what any durable write pays at the least
// plus Stat at two file sizes, and a locked read with its release against a
// raw read with a bare pair of OFD lock calls.
//
//   engine_bench [DIR]    files go into a new folder under DIR (default: the
//                         current directory; use a real disk, not tmpfs)
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "admin/recordfile.h"
#include "bench/benchrecords.h"
#include "engine/btrcall.h"
#include "engine/engine.h"

namespace {

using namespace brq::bench;


using Clock = std::chrono::steady_clock;




sqlite3* OpenRaw(const std::string& path) {
  sqlite3* db = nullptr;
  Require(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK,
        "raw open");
  sqlite3_busy_timeout(db, 2000);
  sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  return db;
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  Require(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) == SQLITE_OK, sql);
  return st;
}

// The same work with raw prepared statements on the engine's format.
struct RawSide {
  sqlite3* db;
  sqlite3_stmt *equal, *greater, *update, *insert;
  std::uint8_t data[1024];
  std::uint8_t key[kKeyLength];

  explicit RawSide(const std::string& path)
      : db(OpenRaw(path)),
        equal(Prepare(db, "SELECT id, data, ver FROM rec WHERE k = ?1 ORDER BY id LIMIT 1")),
        greater(Prepare(db, "SELECT id, data, ver FROM rec WHERE k > ?1 ORDER BY k, id LIMIT 1")),
        update(Prepare(db, "UPDATE rec SET data = ?1, ver = ver + 1 WHERE id = ?2 AND ver = ?3")),
        insert(Prepare(db, "INSERT INTO rec(k, data, ver) VALUES(?1, ?2, 1)")) {}
  // Seek, copy the record out, reset: returns id and version.
  bool Read(sqlite3_stmt* st, std::int64_t* id = nullptr, std::int64_t* ver = nullptr) {
    sqlite3_bind_blob(st, 1, key, kKeyLength, SQLITE_STATIC);
    const bool row = sqlite3_step(st) == SQLITE_ROW;
    if (row) {
      std::memcpy(data, sqlite3_column_blob(st, 1), kRecordLength);
      std::memcpy(key, data, kKeyLength);
      if (id) *id = sqlite3_column_int64(st, 0);
      if (ver) *ver = sqlite3_column_int64(st, 2);
    }
    sqlite3_reset(st);
    return row;
  }
  void GetEqual(long i) {
    std::memcpy(key, KeyOf(i).data(), kKeyLength);
    Require(Read(equal), "raw get equal");
  }
  long Walk() {
    std::memset(key, 0, kKeyLength);
    long n = 0;
    while (Read(greater)) ++n;
    return n;
  }
  void ReadUpdate(long i, char fill) {
    std::memcpy(key, KeyOf(i).data(), kKeyLength);
    std::int64_t id = 0, ver = 0;
    Require(Read(equal, &id, &ver), "raw read");
    std::memset(data + kKeyLength, fill, kRecordLength - kKeyLength);
    sqlite3_bind_blob(update, 1, data, kRecordLength, SQLITE_STATIC);
    sqlite3_bind_int64(update, 2, id);
    sqlite3_bind_int64(update, 3, ver);
    Require(sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1, "raw update");
    sqlite3_reset(update);
  }
  void Insert(long i) {
    std::memcpy(data, RecordOf(i, 'i', kRecordLength).data(), kRecordLength);
    sqlite3_bind_blob(insert, 1, data, kKeyLength, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, data, kRecordLength, SQLITE_STATIC);
    Require(sqlite3_step(insert) == SQLITE_DONE, "raw insert");
    sqlite3_reset(insert);
  }
};

// The least a keyed store can do: a key/value table without row ids.
struct KvSide {
  sqlite3* db;
  sqlite3_stmt *equal, *greater, *update, *insert;
  std::uint8_t data[1024];
  std::uint8_t key[kKeyLength];

  explicit KvSide(const std::string& path)
      : db(OpenRaw(path)),
        equal(Prepare(db, "SELECT v FROM kv WHERE k = ?1")),
        greater(Prepare(db, "SELECT v FROM kv WHERE k > ?1 ORDER BY k LIMIT 1")),
        update(Prepare(db, "UPDATE kv SET v = ?2 WHERE k = ?1")),
        insert(Prepare(db, "INSERT INTO kv(k, v) VALUES(?1, ?2)")) {}
  bool Read(sqlite3_stmt* st) {
    sqlite3_bind_blob(st, 1, key, kKeyLength, SQLITE_STATIC);
    const bool row = sqlite3_step(st) == SQLITE_ROW;
    if (row) {
      std::memcpy(data, sqlite3_column_blob(st, 0), kRecordLength);
      std::memcpy(key, data, kKeyLength);
    }
    sqlite3_reset(st);
    return row;
  }
  void GetEqual(long i) {
    std::memcpy(key, KeyOf(i).data(), kKeyLength);
    Require(Read(equal), "kv get equal");
  }
  long Walk() {
    std::memset(key, 0, kKeyLength);
    long n = 0;
    while (Read(greater)) ++n;
    return n;
  }
  void Write(sqlite3_stmt* st, const char* what) {
    sqlite3_bind_blob(st, 1, data, kKeyLength, SQLITE_STATIC);
    sqlite3_bind_blob(st, 2, data, kRecordLength, SQLITE_STATIC);
    Require(sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1, what);
    sqlite3_reset(st);
  }
  void ReadUpdate(long i, char fill) {
    GetEqual(i);
    std::memset(data + kKeyLength, fill, kRecordLength - kKeyLength);
    Write(update, "kv update");
  }
  void Insert(long i) {
    std::memcpy(data, RecordOf(i, 'i', kRecordLength).data(), kRecordLength);
    Write(insert, "kv insert");
  }
};

// One page written in place and flushed: the floor of a durable write.
struct FsyncSide {
  int fd;
  char page[brq::kPageSize];
  explicit FsyncSide(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    Require(fd >= 0, "fsync file");
    std::memset(page, 'f', sizeof page);
  }
  void Write(long i) {
    page[0] = static_cast<char>(i);
    Require(::pwrite(fd, page, sizeof page, 0) == static_cast<ssize_t>(sizeof page) && ::fdatasync(fd) == 0,
          "write + fdatasync");
  }
};

// A bare pair of OFD lock calls, as the engine makes them.
struct OfdSide {
  int fd;
  explicit OfdSide(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    Require(fd >= 0, "lock file");
  }
  void Set(long at, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    Require(::fcntl(fd, F_OFD_SETLK, &fl) == 0, "ofd lock");
  }
  void Pair(long at) {
    Set(at, F_WRLCK);
    Set(at, F_UNLCK);
  }
};

std::string MakeFile(const std::string& dir, const char* name, long records) {
  const std::string path = dir + "/" + name;
  std::string error;
  Require(MakeFilledFile(path, records, kRecordLength, kKeyLength, error), "making the file");
  return path;
}

std::string MakeKv(const std::string& dir, long records) {
  const std::string path = dir + "/KV.DB";
  sqlite3* db = nullptr;
  Require(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "kv create");
  sqlite3_exec(db,
               "PRAGMA page_size=4096; PRAGMA journal_mode=WAL;"
               "CREATE TABLE kv(k BLOB PRIMARY KEY, v BLOB NOT NULL) WITHOUT ROWID; BEGIN",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = Prepare(db, "INSERT INTO kv(k, v) VALUES(?1, ?2)");
  for (long i = 0; i < records; ++i) {
    const std::string r = RecordOf(i * 2, 'r', kRecordLength);
    sqlite3_bind_blob(st, 1, r.data(), kKeyLength, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, r.data(), kRecordLength, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return path;
}


// The sides run in turn within each slice, the order rotating from slice to
// slice, so that all see the same machine (the flush time of a disk swings by
// a factor of ten within seconds when other work runs). Per side: ns per call
// of each slice.
using Op = std::function<void(long)>;
std::vector<std::vector<double>> Measure(int slices, int opsPerSlice, const std::vector<Op>& sides) {
  std::vector<std::vector<double>> ns(sides.size());
  for (int s = 0; s < slices; ++s) {
    for (std::size_t k = 0; k < sides.size(); ++k) {
      const std::size_t side = (k + static_cast<std::size_t>(s)) % sides.size();
      const auto t0 = Clock::now();
      for (int i = 0; i < opsPerSlice; ++i) sides[side](static_cast<long>(s) * opsPerSlice + i);
      ns[side].push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / opsPerSlice);
    }
  }
  return ns;
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size(); ++i) r.push_back(a[i] / b[i]);
  return r;
}

void Cell(const std::vector<double>& ns) {
  if (ns.empty()) std::printf(" %8s", "-");
  else std::printf(" %8.1f", Quantile(ns, 0.5) / 1000);
}

void Quartiles(const std::vector<double>& r) {
  if (r.empty()) std::printf("   %5s %5s %5s", "-", "-", "-");
  else std::printf("   %5.2f %5.2f %5.2f", Quantile(r, 0.25), Quantile(r, 0.5), Quantile(r, 0.75));
}

// engine, raw, kv and (writes) fsync: median us per call, then the quartiles
// of the per-slice ratios engine/raw, engine/kv, engine/fsync.
void Report(const char* name, const std::vector<std::vector<double>>& ns, double aim) {
  std::printf("%-24s", name);
  for (std::size_t i = 0; i < 4; ++i) Cell(i < ns.size() ? ns[i] : std::vector<double>{});
  const auto raw = Ratios(ns[0], ns[1]);
  Quartiles(raw);
  Quartiles(Ratios(ns[0], ns[2]));
  Quartiles(ns.size() > 3 ? Ratios(ns[0], ns[3]) : std::vector<double>{});
  std::printf("   %4.1f%s\n", aim, Quantile(raw, 0.5) <= aim ? "" : "  OVER");
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : ".";
  std::string templ = base + "/brqbench.XXXXXX";
  Require(::mkdtemp(templ.data()) != nullptr, "temporary folder");
  const std::string dir = templ;
  EngineSide eng(MakeFile(dir, "ENGINE.BTR", kRecords));
  RawSide raw(MakeFile(dir, "RAW.BTR", kRecords));
  KvSide kv(MakeKv(dir, kRecords));
  FsyncSide fsync(dir + "/FSYNC.DAT");
  OfdSide ofd(dir + "/OFD.LCK");

  std::mt19937 rng(42);
  std::vector<long> keys(200000);
  for (auto& k : keys) k = static_cast<long>(rng() % kRecords) * 2;
  auto key = [&](long i) { return keys[static_cast<std::size_t>(i) % keys.size()]; };
  // Each write test its own fill: a write of the bytes already there would
  // change nothing on the kv side (SQLite then writes no page).
  auto fill = [](long i) { return static_cast<char>('a' + i % 26); };
  auto fill2 = [](long i) { return static_cast<char>('A' + i % 26); };

  std::printf("%ld records of %d bytes, key %d bytes; files in %s\n\n", kRecords, kRecordLength, kKeyLength,
              dir.c_str());
  std::printf("%-24s %8s %8s %8s %8s   %-17s   %-17s   %-17s   %4s\n", "us per call (median)", "engine", "raw", "kv",
              "fsync", "engine/raw", "engine/kv", "engine/fsync", "aim");
  std::printf("%-24s %35s   %-17s   %-17s   %-17s\n", "", "", "   q1   med    q3", "   q1   med    q3",
              "   q1   med    q3");
  Report("get equal",
         Measure(20, 10000, {[&](long i) { eng.GetEqual(key(i)); }, [&](long i) { raw.GetEqual(key(i)); },
                             [&](long i) { kv.GetEqual(key(i)); }}),
         1.5);
  auto walk = Measure(6, 1, {[&](long) { Require(eng.Walk() == kRecords, "engine walk"); },
                             [&](long) { Require(raw.Walk() == kRecords, "raw walk"); },
                             [&](long) { Require(kv.Walk() == kRecords, "kv walk"); }});
  for (auto& side : walk) {
    for (double& v : side) v /= kRecords;
  }
  Report("get greater (per step)", walk, 1.5);
  Report("locked read + update",
         Measure(200, 5, {[&](long i) { eng.LockedReadUpdate(key(i), fill(i)); },
                          [&](long i) { raw.ReadUpdate(key(i), fill(i)); },
                          [&](long i) { kv.ReadUpdate(key(i), fill(i)); }, [&](long i) { fsync.Write(i); }}),
         1.1);
  Report("read + update",
         Measure(200, 5, {[&](long i) { eng.ReadUpdate(key(i), fill2(i)); },
                          [&](long i) { raw.ReadUpdate(key(i), fill2(i)); },
                          [&](long i) { kv.ReadUpdate(key(i), fill2(i)); }, [&](long i) { fsync.Write(i); }}),
         1.1);
  Report("insert",
         Measure(200, 5, {[&](long i) { eng.Insert(2 * i + 1); }, [&](long i) { raw.Insert(2 * i + 1); },
                          [&](long i) { kv.Insert(2 * i + 1); }, [&](long i) { fsync.Write(i); }}),
         1.1);

  // A lock and its release, timed as one unit: the engine's locked read and
  // Unlock of a record against a raw read of it and a bare OFD lock and unlock
  // (the least the same work costs), per slice. The engine's plain read and
  // the bare pair alone are shown beside them.
  {
    const auto ns = Measure(40, 5000, {[&](long i) { eng.LockRelease(key(i)); },
                                       [&](long i) {
                                         raw.GetEqual(key(i));
                                         ofd.Pair(key(i));
                                       },
                                       [&](long i) { eng.GetEqual(key(i)); }, [&](long i) { ofd.Pair(key(i)); }});
    const auto ratio = Ratios(ns[0], ns[1]);
    std::printf("\n%-24s %8s %8s %8s %8s   %-17s   %4s\n", "us per call (median)", "engine", "raw+ofd", "read",
                "ofd pair", "engine/raw+ofd", "aim");
    std::printf("%-24s", "locked read + unlock");
    for (const auto& side : ns) Cell(side);
    Quartiles(ratio);
    std::printf("   %4.1f%s\n", 1.5, Quantile(ratio, 0.5) <= 1.5 ? "" : "  OVER");
  }

  // Stat costs the same at any size.
  {
    EngineSide small(MakeFile(dir, "SMALL.BTR", 300));
    EngineSide large(MakeFile(dir, "LARGE.BTR", 300000));
    const auto ns = Measure(20, 2000, {[&](long) { large.Stat(); }, [&](long) { small.Stat(); }});
    std::printf("\n%-24s %8s %8s   %-17s   %4s\n", "us per call (median)", "300 000", "300", "300 000/300", "aim");
    std::printf("%-24s", "stat");
    Cell(ns[0]);
    Cell(ns[1]);
    const auto r = Ratios(ns[0], ns[1]);
    Quartiles(r);
    std::printf("   %4.1f%s\n", 1.5, Quantile(r, 0.5) <= 1.5 ? "" : "  OVER");
  }

  std::filesystem::remove_all(dir);
  return 0;
}
