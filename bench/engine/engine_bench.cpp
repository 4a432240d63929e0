// The record engine against raw SQLite doing the same work in the same run:
// one prepared statement execution per call, as the engine makes it (a fresh
// seek for every get greater, no open cursor), on files of the same format
// with the same settings (WAL, synchronous=FULL).
//
//   engine_bench [DIR]    files go into a new folder under DIR (default: the
//                         current directory; use a real disk, not tmpfs)
#include <sqlite3.h>
#include <time.h>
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

#include "engine/btrcall.h"
#include "engine/engine.h"
#include "engine/recordfile.h"

namespace {

constexpr int kRecordLength = 64;
constexpr int kKeyLength = 8;
constexpr int kRecords = 20000;

using Clock = std::chrono::steady_clock;

std::string KeyOf(long i) {
  char k[16];
  std::snprintf(k, sizeof k, "%08ld", i);
  return k;
}

std::string RecordOf(long i, char fill) {
  std::string r = KeyOf(i);
  r.resize(kRecordLength, fill);
  return r;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "engine_bench: %s failed\n", what);
    std::exit(1);
  }
}

// The engine side: one file open through the engine as a program opens it.
struct EngineSide {
  brq::PositionBlock block{};
  std::uint8_t data[1024];
  std::uint8_t key[kKeyLength];
  std::uint32_t len = 0;

  explicit EngineSide(const std::string& path) { Check(brq::EngineOpenPath(path, block) == 0, "engine open"); }
  int Call(std::uint16_t op) {
    len = kRecordLength;
    return BTRCALL(op, block.data(), data, &len, key, kKeyLength, 0);
  }
  void GetEqual(long i) {
    std::memcpy(key, KeyOf(i).data(), kKeyLength);
    Check(Call(brq::BtrOp::GetEqual) == 0, "engine get equal");
  }
  long Walk() {
    std::memset(key, 0, kKeyLength);
    long n = 0;
    while (Call(brq::BtrOp::GetGreater) == 0) ++n;
    return n;
  }
  void LockedReadUpdate(long i, char fill) {
    std::memcpy(key, KeyOf(i).data(), kKeyLength);
    Check(Call(brq::BtrOp::GetEqual + brq::BtrOp::SingleLockNoWait) == 0, "engine locked read");
    std::memset(data + kKeyLength, fill, kRecordLength - kKeyLength);
    Check(Call(brq::BtrOp::Update) == 0, "engine update");
  }
  void Insert(long i) {
    std::memcpy(data, RecordOf(i, 'i').data(), kRecordLength);
    Check(Call(brq::BtrOp::Insert) == 0, "engine insert");
  }
};

// The same work with raw prepared statements.
struct RawSide {
  sqlite3* db = nullptr;
  sqlite3_stmt *equal = nullptr, *greater = nullptr, *update = nullptr, *insert = nullptr;
  std::uint8_t data[1024];
  std::uint8_t key[kKeyLength];

  explicit RawSide(const std::string& path) {
    Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK,
          "raw open");
    sqlite3_busy_timeout(db, 2000);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    Prepare(&equal, "SELECT id, data, ver FROM rec WHERE k = ?1 ORDER BY id LIMIT 1");
    Prepare(&greater, "SELECT id, data, ver FROM rec WHERE k > ?1 ORDER BY k, id LIMIT 1");
    Prepare(&update, "UPDATE rec SET k = ?1, data = ?2, ver = ver + 1 WHERE id = ?3 AND ver = ?4");
    Prepare(&insert, "INSERT INTO rec(k, data, ver) VALUES(?1, ?2, 1)");
  }
  void Prepare(sqlite3_stmt** st, const char* sql) {
    Check(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK, sql);
  }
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
    Check(Read(equal), "raw get equal");
  }
  long Walk() {
    std::memset(key, 0, kKeyLength);
    long n = 0;
    while (Read(greater)) ++n;
    return n;
  }
  void LockedReadUpdate(long i, char fill) {
    std::memcpy(key, KeyOf(i).data(), kKeyLength);
    std::int64_t id = 0, ver = 0;
    Check(Read(equal, &id, &ver), "raw read");
    std::memset(data + kKeyLength, fill, kRecordLength - kKeyLength);
    sqlite3_bind_blob(update, 1, data, kKeyLength, SQLITE_STATIC);
    sqlite3_bind_blob(update, 2, data, kRecordLength, SQLITE_STATIC);
    sqlite3_bind_int64(update, 3, id);
    sqlite3_bind_int64(update, 4, ver);
    Check(sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1, "raw update");
    sqlite3_reset(update);
  }
  void Insert(long i) {
    std::memcpy(data, RecordOf(i, 'i').data(), kRecordLength);
    sqlite3_bind_blob(insert, 1, data, kKeyLength, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, data, kRecordLength, SQLITE_STATIC);
    Check(sqlite3_step(insert) == SQLITE_DONE, "raw insert");
    sqlite3_reset(insert);
  }
};

std::string MakeFile(const std::string& dir, const char* name) {
  const std::string path = dir + "/" + name;
  std::string error;
  Check(brq::CreateRecordFile(path, kRecordLength, kKeyLength, false, error), "create");
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO rec(k, data, ver) VALUES(?1, ?2, 1)", -1, &st, nullptr);
  for (long i = 0; i < kRecords; ++i) {
    const std::string r = RecordOf(i * 2, 'r');  // even keys; inserts use odd ones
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

// Runs both sides in alternating slices so that both see the same machine
// (disk flushes vary a lot over time): ns per operation for each, and the
// median of the slices' ratios, which a slow flush in one slice cannot sway.
struct Result {
  double engine, raw;
  double medianRatio;
  double engineCpu = 0, rawCpu = 0;  // processor time (user + system), no waiting for the disk
};

double CpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e9 + ts.tv_nsec;
}
Result Measure(int slices, int opsPerSlice, const std::function<void(int)>& engineOp,
               const std::function<void(int)>& rawOp) {
  double e = 0, r = 0, ec = 0, rc = 0;
  std::vector<double> ratios;
  for (int s = 0; s < slices; ++s) {
    double sliceNs[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
      const bool engineFirst = s % 2 == 0;
      const bool runEngine = (side == 0) == engineFirst;
      const auto t0 = Clock::now();
      const double c0 = CpuNs();
      for (int i = 0; i < opsPerSlice; ++i) (runEngine ? engineOp : rawOp)(s * opsPerSlice + i);
      const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
      (runEngine ? e : r) += ns;
      (runEngine ? ec : rc) += CpuNs() - c0;
      sliceNs[runEngine ? 0 : 1] = ns;
    }
    ratios.push_back(sliceNs[0] / sliceNs[1]);
  }
  std::sort(ratios.begin(), ratios.end());
  const double ops = static_cast<double>(slices) * opsPerSlice;
  return {e / ops, r / ops, ratios[ratios.size() / 2], ec / ops, rc / ops};
}

void Report(const char* name, const Result& res, double aim) {
  const double ratio = res.engine / res.raw;
  std::printf("%-23s %8.1f %8.1f   %5.2f  %5.2f   %6.1f %6.1f   %4.1f%s\n", name, res.engine / 1000,
              res.raw / 1000, ratio, res.medianRatio, res.engineCpu / 1000, res.rawCpu / 1000, aim,
              res.medianRatio <= aim ? "" : "  OVER");
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : ".";
  std::string templ = base + "/brqbench.XXXXXX";
  Check(::mkdtemp(templ.data()) != nullptr, "temporary folder");
  const std::string dir = templ;
  const std::string enginePath = MakeFile(dir, "ENGINE.BTR");
  const std::string rawPath = MakeFile(dir, "RAW.BTR");
  EngineSide eng(enginePath);
  RawSide raw(rawPath);

  std::mt19937 rng(42);
  std::vector<long> keys(200000);
  for (auto& k : keys) k = static_cast<long>(rng() % kRecords) * 2;

  std::printf("%d records of %d bytes, key %d bytes; files in %s\n\n", kRecords, kRecordLength, kKeyLength,
              dir.c_str());
  std::printf("%-23s %8s %8s   %5s  %5s   %6s %6s   %4s\n", "us per call", "engine", "raw", "ratio", "median",
              "cpu-e", "cpu-r", "aim");
  Report("get equal", Measure(20, 10000, [&](int i) { eng.GetEqual(keys[i % keys.size()]); },
                              [&](int i) { raw.GetEqual(keys[i % keys.size()]); }),
         1.5);
  const auto walk = Measure(6, 1, [&](int) { Check(eng.Walk() == kRecords, "engine walk"); },
                            [&](int) { Check(raw.Walk() == kRecords, "raw walk"); });
  Report("get greater (per step)", {walk.engine / kRecords, walk.raw / kRecords, walk.medianRatio,
                                    walk.engineCpu / kRecords, walk.rawCpu / kRecords},
         1.5);
  Report("locked read + update", Measure(200, 5, [&](int i) { eng.LockedReadUpdate(keys[i], 'a' + i % 26); },
                                         [&](int i) { raw.LockedReadUpdate(keys[i], 'a' + i % 26); }),
         1.1);
  Report("insert", Measure(200, 5, [&](int i) { eng.Insert(2L * i + 1); }, [&](int i) { raw.Insert(2L * i + 1); }),
         1.1);

  std::filesystem::remove_all(dir);
  return 0;
}
