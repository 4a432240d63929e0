// The record engine on the record server against the same work done with
// bare libpq prepared statements on the same table, in the same run:
//   engine  BTRCALL on a file on the server, as a program calls it
//   bare    one connection of its own, one prepared statement per step of the
//           work, results in binary, nothing else: the least a libpq client
//           does for the same call in the same round trips
// Slices of each line run the two sides in turn, the order swapped from slice
// to slice; the figures are the median time per call of each side and the
// quartiles of the per-slice ratios engine/bare.
//
// Each call over the server's own socket and over a link that adds 0.5 ms
// each way (tests/support/delaylink.h), the writes with commits flushed to
// the server's disk and with synchronous_commit off; then 8 processes
// inserting into one file at once against 8 bare inserters (records per
// second, rounds alternating); then what a Stat costs now that it counts when
// asked (files of 20 000 and 300 000 records, unique keys and duplicates),
// and what an insert cost with the counting trigger the earlier version kept
// on every record table, against the same insert without it (the trigger
// rebuilt here as it was).
//
//   server_bench [SLICES] [calls|inserters|stat]...
//
// Without a part named, all of them. With BRQ_RECORD_SERVER set, the bench
// works in that server's database (it makes its files under /B/BENCH/ there
// and removes them at the end), over its setting only (no link); without, it
// starts a private server that flushes its commits (tools/record-server start
// --durable) in a temporary folder and stops it at the end.
#include <endian.h>
#include <libpq-fe.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "admin/localfile.h"
#include "bench/benchrecords.h"
#include "engine/btrcall.h"
#include "engine/engine.h"
#include "tests/support/delaylink.h"

namespace {

using namespace brq::bench;

const std::string kFile = "/B/BENCH/SERVER.BTR";

using Clock = std::chrono::steady_clock;

std::string privateFolder;  // the private server's folder, when we started one

void StopPrivateServer() {
  if (privateFolder.empty()) return;
  const std::string cmd = std::string(BRQ_SOURCE_DIR) + "/tools/record-server stop --remove '" + privateFolder + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "server_bench: the private server did not stop\n");
  privateFolder.clear();
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "server_bench: %s\n", what.c_str());
  std::exit(1);  // the private server stops on the way out
}

// The setting of a server to work on: the one in force, or a private one
// that flushes its commits.
std::string ServerSetting() {
  if (const char* s = std::getenv("BRQ_RECORD_SERVER"); s && *s) return s;
  char folder[] = "/tmp/brq-server-bench-XXXXXX";
  Require(::mkdtemp(folder) != nullptr, "temporary folder");
  privateFolder = folder;
  std::atexit(StopPrivateServer);
  const std::string cmd =
      std::string(BRQ_SOURCE_DIR) + "/tools/record-server start --durable '" + privateFolder + "'";
  FILE* out = ::popen(cmd.c_str(), "r");
  Require(out != nullptr, "starting tools/record-server");
  std::string setting;
  char line[512];
  while (std::fgets(line, sizeof line, out)) setting += line;
  if (::pclose(out) != 0 || setting.empty()) Fail("no private record server (tools/record-server start)");
  while (!setting.empty() && setting.back() == '\n') setting.pop_back();
  return setting;
}

// The bench and the server's sessions made while it lives on one processor
// (the private server only): the time of a round trip on a local socket
// depends on which processors the two ends wake up on, and a session kept
// on a busier or idler one than the other side's gave figures several times
// apart from run to run; on one processor both sides pay the same. The
// processors of before come back at its end.
class OneProcessor {
 public:
  OneProcessor() {
    if (privateFolder.empty()) return;
    std::ifstream pidFile(privateFolder + "/data/postmaster.pid");
    pidFile >> server_;
    if (server_ <= 0 || sched_getaffinity(0, sizeof before_, &before_) != 0) return;
    sched_getaffinity(server_, sizeof serverBefore_, &serverBefore_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0 && sched_setaffinity(server_, sizeof one, &one) == 0;
  }
  ~OneProcessor() {
    if (!pinned_) return;
    sched_setaffinity(server_, sizeof serverBefore_, &serverBefore_);
    sched_setaffinity(0, sizeof before_, &before_);
  }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

 private:
  pid_t server_ = 0;
  cpu_set_t before_{}, serverBefore_{};
  bool pinned_ = false;
};

// How the server commits for the connections made from now on (this
// process's and its children's, the engine's and the bare ones alike):
// libpq's PGOPTIONS.
void CommitsFlushed(bool flushed) {
  ::setenv("PGOPTIONS", flushed ? "-c synchronous_commit=on" : "-c synchronous_commit=off", 1);
}

struct Result {
  PGresult* r;
  explicit Result(PGresult* p) : r(p) {}
  ~Result() { PQclear(r); }
  bool Ok() const { return PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK; }
  int Rows() const { return PQntuples(r); }
  std::int64_t Int(int col) const {
    std::uint64_t v = 0;
    std::memcpy(&v, PQgetvalue(r, 0, col), sizeof v);
    return static_cast<std::int64_t>(be64toh(v));
  }
};

// The bare side: one connection, the statements prepared once.
struct BareSide {
  PGconn* pg;
  int fileId = 0;
  std::uint8_t data[kRecordLength];
  std::uint8_t key[kKeyLength];

  explicit BareSide(const std::string& setting, const std::string& file = kFile) : pg(PQconnectdb(setting.c_str())) {
    if (PQstatus(pg) != CONNECTION_OK) Fail(std::string("bare connection: ") + PQerrorMessage(pg));
    const char* name[] = {file.c_str()};
    Result id(PQexecParams(pg, "SELECT id FROM brq_file WHERE name = $1", 1, nullptr, name, nullptr, nullptr, 0));
    Require(id.Ok() && id.Rows() == 1, "finding the file's table");
    fileId = std::atoi(PQgetvalue(id.r, 0, 0));
    const std::string t = "brq_rec_" + std::to_string(fileId);
    Prepare("equal", "SELECT data FROM " + t + " WHERE k = $1");
    Prepare("greater", "SELECT data FROM " + t + " WHERE k > $1 ORDER BY k LIMIT 1");
    Prepare("lockedEqual", "SELECT id, data, ver, pg_try_advisory_lock($2::int4, id::int4) FROM (SELECT id, data, ver FROM " +
                               t + " WHERE k = $1 OFFSET 0) s");
    Prepare("update", "UPDATE " + t + " SET data = $2, ver = ver + 1 WHERE id = $1");
    Prepare("unlock", "SELECT pg_advisory_unlock($1::int4, $2::int4)");
    // As the engine writes it: a key already there answers no row, not an
    // error that would end an open transaction.
    Prepare("insert", "INSERT INTO " + t + "(k, data) VALUES($1, $2) ON CONFLICT DO NOTHING RETURNING id");
  }
  ~BareSide() { PQfinish(pg); }
  BareSide(const BareSide&) = delete;
  BareSide& operator=(const BareSide&) = delete;
  void Prepare(const char* name, const std::string& sql) {
    Result r(PQprepare(pg, name, sql.c_str(), 0, nullptr));
    if (!r.Ok()) Fail(std::string("preparing ") + name + ": " + PQerrorMessage(pg));
  }
  struct Params {
    std::array<const char*, 4> values{};
    std::array<int, 4> lengths{}, formats{};
    int n = 0;
    Params(std::initializer_list<std::pair<const void*, int>> params) {
      for (const auto& [p, length] : params) {
        values[n] = static_cast<const char*>(p);
        lengths[n] = length;
        formats[n] = length >= 0 ? 1 : 0;  // bytes, or text
        ++n;
      }
    }
  };
  PGresult* Exec(const char* name, std::initializer_list<std::pair<const void*, int>> params) {
    const Params p(params);
    return PQexecPrepared(pg, name, p.n, p.values.data(), p.lengths.data(), p.formats.data(), 1);
  }
  bool Read(const char* stmt) {
    Result r(Exec(stmt, {{key, kKeyLength}}));
    Require(r.Ok(), stmt);
    if (r.Rows() == 0) return false;
    std::memcpy(data, PQgetvalue(r.r, 0, 0), kRecordLength);
    std::memcpy(key, data, kKeyLength);
    return true;
  }
  void GetEqual(long i) {
    std::memcpy(key, KeyOf(i).data(), kKeyLength);
    Require(Read("equal"), "bare get equal");
  }
  void Steps(long from, int steps) {
    std::memcpy(key, KeyOf(from).data(), kKeyLength);
    for (int s = 0; s < steps; ++s) {
      if (!Read("greater")) std::memset(key, 0, kKeyLength);
    }
  }
  // The record read under its lock: one statement; the id and the lock key.
  std::int64_t LockedRead(long i, std::string& file, std::string& lockKey) {
    std::memcpy(key, KeyOf(i).data(), kKeyLength);
    file = std::to_string(fileId);
    Result r(Exec("lockedEqual", {{key, kKeyLength}, {file.c_str(), -1}}));
    Require(r.Ok() && r.Rows() == 1 && PQgetvalue(r.r, 0, 3)[0] != 0, "bare locked read");
    std::memcpy(data, PQgetvalue(r.r, 0, 1), kRecordLength);
    const std::int64_t id = r.Int(0);
    lockKey = std::to_string(static_cast<std::int32_t>(id));
    return id;
  }
  void Unlock(const std::string& file, const std::string& lockKey) {
    Result r(Exec("unlock", {{file.c_str(), -1}, {lockKey.c_str(), -1}}));
    Require(r.Ok(), "bare unlock");
  }
  // The update and the release behind it, its commit between them, in one
  // round trip (libpq's pipeline mode), as the engine sends them.
  void LockedReadUpdate(long i, char fill) {
    std::string file, lockKey;
    const std::int64_t id = LockedRead(i, file, lockKey);
    std::memset(data + kKeyLength, fill, kRecordLength - kKeyLength);
    const std::string idText = std::to_string(id);
    Require(PQenterPipelineMode(pg) == 1, "bare pipeline");
    const Params update({{idText.c_str(), -1}, {data, kRecordLength}});
    const Params unlock({{file.c_str(), -1}, {lockKey.c_str(), -1}});
    Require(PQsendQueryPrepared(pg, "update", update.n, update.values.data(), update.lengths.data(),
                                update.formats.data(), 1) == 1 &&
                PQpipelineSync(pg) == 1 &&
                PQsendQueryPrepared(pg, "unlock", unlock.n, unlock.values.data(), unlock.lengths.data(),
                                    unlock.formats.data(), 1) == 1 &&
                PQpipelineSync(pg) == 1,
            "bare update and release sent");
    for (int answer = 0; answer < 2; ++answer) {
      Result r(PQgetResult(pg));
      Require(r.Ok() && (answer == 1 || std::atoi(PQcmdTuples(r.r)) == 1), "bare update and release");
      Require(PQgetResult(pg) == nullptr, "bare statement's end");
      Result sync(PQgetResult(pg));
      Require(PQresultStatus(sync.r) == PGRES_PIPELINE_SYNC, "bare commit");
    }
    Require(PQexitPipelineMode(pg) == 1, "bare pipeline's end");
  }
  void LockRelease(long i) {
    std::string file, lockKey;
    LockedRead(i, file, lockKey);
    Unlock(file, lockKey);
  }
  void Insert(long i) {
    std::memcpy(data, RecordOf(i, 'i', kRecordLength).data(), kRecordLength);
    Result r(Exec("insert", {{data, kKeyLength}, {data, kRecordLength}}));
    Require(r.Ok() && r.Rows() == 1, "bare insert");
  }
};

void MakeFile() {
  std::string error;
  brq::RemoveRecordFile(kFile, error);  // what a broken run left
  Require(MakeFilledFile(kFile, kRecords, kRecordLength, kKeyLength, error), ("the file: " + error).c_str());
}

// A file `name` of `records` records of the bench's shape, written by the
// server itself (INSERT ... SELECT; much quicker than through the engine):
// with duplicates, every key three times.
void MakeLargeFile(BareSide& bare, const std::string& name, long records, bool duplicates) {
  std::string error;
  brq::RemoveRecordFile(name, error);
  Require(brq::CreateRecordFile(name, kRecordLength, kKeyLength, duplicates, error), ("the file: " + error).c_str());
  const char* values[] = {name.c_str()};
  Result id(PQexecParams(bare.pg, "SELECT id FROM brq_file WHERE name = $1", 1, nullptr, values, nullptr, nullptr, 0));
  Require(id.Ok() && id.Rows() == 1, "finding the file's table");
  const std::string key = duplicates ? "lpad((g / 3)::text, 8, '0')" : "lpad(g::text, 8, '0')";
  const std::string fill = "INSERT INTO brq_rec_" + std::string(PQgetvalue(id.r, 0, 0)) +
                           "(k, data) SELECT convert_to(" + key + ", 'SQL_ASCII'), convert_to(rpad(" + key + ", " +
                           std::to_string(kRecordLength) + ", 'r'), 'SQL_ASCII') FROM generate_series(1, " +
                           std::to_string(records) + ") g";
  Result filled(PQexec(bare.pg, fill.c_str()));
  Require(filled.Ok(), "filling the file");
  Result analysed(PQexec(bare.pg, ("VACUUM ANALYZE brq_rec_" + std::string(PQgetvalue(id.r, 0, 0))).c_str()));
}

// The counting trigger of the earlier version, on the record table of
// `name`: every insert and delete updated the file's row of counts (and for
// duplicates first looked whether the key was there already).
void AddCountingTrigger(BareSide& bare, const std::string& name, bool duplicates) {
  const char* values[] = {name.c_str()};
  Result id(PQexecParams(bare.pg, "SELECT id FROM brq_file WHERE name = $1", 1, nullptr, values, nullptr, nullptr, 0));
  Require(id.Ok() && id.Rows() == 1, "finding the file's table");
  const std::string file = PQgetvalue(id.r, 0, 0), table = "brq_rec_" + file;
  const std::string sql = std::string(R"sql(
CREATE TABLE IF NOT EXISTS bench_counts(id integer PRIMARY KEY, records bigint NOT NULL DEFAULT 0,
                                        dupes bigint NOT NULL DEFAULT 0);
CREATE OR REPLACE FUNCTION bench_counted() RETURNS trigger LANGUAGE plpgsql AS $f$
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
  UPDATE bench_counts SET
    records = records + CASE TG_OP WHEN 'INSERT' THEN 1 WHEN 'DELETE' THEN -1 ELSE 0 END,
    dupes = dupes + newer::int - older::int
  WHERE id = file;
  RETURN NULL;
END $f$;
)sql") + "INSERT INTO bench_counts(id) VALUES(" + file + ") ON CONFLICT DO NOTHING;" +
                          "CREATE TRIGGER counted AFTER INSERT OR DELETE ON " + table +
                          " FOR EACH ROW EXECUTE FUNCTION bench_counted('" + file + "', '" +
                          (duplicates ? "dup" : "unique") + "');";
  Result made(PQexec(bare.pg, sql.c_str()));
  if (!made.Ok()) Fail(std::string("the counting trigger: ") + PQerrorMessage(bare.pg));
}

// Both sides in turn within each slice, the first side swapped from slice to
// slice. Per side: us per call of each slice.
using Op = std::function<void(long)>;
struct Figures {
  std::array<std::vector<double>, 2> us;  // engine, bare
  double trips = 0;                       // the engine's round trips per call
};
Figures Measure(int slices, int opsPerSlice, const Op& engine, const Op& bare) {
  Figures f;
  const Op* sides[2] = {&engine, &bare};
  std::uint64_t trips = 0;
  for (int s = 0; s < slices; ++s) {
    for (int k = 0; k < 2; ++k) {
      const int side = (k + s) % 2;
      const std::uint64_t before = brq::ServerExchanges();
      const auto t0 = Clock::now();
      for (int i = 0; i < opsPerSlice; ++i) (*sides[side])(static_cast<long>(s) * opsPerSlice + i);
      f.us[side].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / opsPerSlice);
      if (side == 0) trips += brq::ServerExchanges() - before;
    }
  }
  f.trips = static_cast<double>(trips) / (static_cast<double>(slices) * opsPerSlice);
  return f;
}

void Report(const char* name, const Figures& f, double aim) {
  const auto& us = f.us;
  std::vector<double> ratios;
  for (std::size_t i = 0; i < us[0].size(); ++i) ratios.push_back(us[0][i] / us[1][i]);
  const double median = Quantile(ratios, 0.5);
  std::printf("%-34s %6.2f %8.1f %8.1f    %5.2f %5.2f %5.2f", name, f.trips, Quantile(us[0], 0.5),
              Quantile(us[1], 0.5), Quantile(ratios, 0.25), median, Quantile(ratios, 0.75));
  if (aim > 0) std::printf("   %4.1f%s", aim, median <= aim ? "" : "  OVER");
  std::printf("\n");
  std::fflush(stdout);
}

void Heading(const char* what) {
  std::printf("\n%s\n%-34s %6s %8s %8s    %-17s   %s\n", what, "us per call (median)", "trips", "engine", "bare",
              "engine/bare", "aim");
  std::printf("%-34s %24s    %5s %5s %5s\n", "", "", "q1", "med", "q3");
}

// Keys no line gives twice: the odd ones (the file holds the even ones).
long nextKey = 0;
long FreshKey() { return 2 * nextKey++ + 1; }

// Each call, over the setting `setting` (the server's own socket, or the
// link): the reads once, the writes with commits flushed and with
// synchronous_commit off. `scale`: the share of the calls a slice makes
// (a call over the link costs its round trip of 1 ms).
void Calls(const std::string& setting, const char* over, int slices, double scale) {
  std::mt19937 rng(42);
  std::vector<long> keys(100000);
  for (auto& k : keys) k = static_cast<long>(rng() % kRecords) * 2;
  auto key = [&](long i) { return keys[static_cast<std::size_t>(i) % keys.size()]; };
  auto fill = [](long i) { return static_cast<char>('a' + i % 26); };
  auto ops = [&](int n) { return std::max(5, static_cast<int>(n * scale)); };
  constexpr int kSteps = 50;

  for (const bool flushed : {true, false}) {
    CommitsFlushed(flushed);
    brq::SetRecordServer(setting);
    const OneProcessor pinned;
    EngineSide eng(kFile);
    BareSide bare(setting);
    std::string what = std::string(over) + (flushed ? ", commits flushed" : ", synchronous_commit off");
    Heading(what.c_str());
    if (flushed) {
      Report("get equal",
             Measure(slices, ops(500), [&](long i) { eng.GetEqual(key(i)); }, [&](long i) { bare.GetEqual(key(i)); }),
             1.3);
      auto walk = Measure(
          slices, ops(10), [&](long i) { eng.Steps(key(i), kSteps); }, [&](long i) { bare.Steps(key(i), kSteps); });
      for (auto& side : walk.us) {
        for (double& v : side) v /= kSteps;
      }
      walk.trips /= kSteps;
      Report("walk step (get greater)", walk, 1.3);
      Report("locked read + unlock",
             Measure(slices, ops(200), [&](long i) { eng.LockRelease(key(i)); },
                     [&](long i) { bare.LockRelease(key(i)); }),
             0);
    }
    Report("locked read + update",
           Measure(
               slices, ops(200), [&](long i) { eng.LockedReadUpdate(key(i), fill(i)); },
               [&](long i) { bare.LockedReadUpdate(key(i), fill(i)); }),
           1.3);
    Report("insert", Measure(slices, ops(200), [&](long) { eng.Insert(FreshKey()); }, [&](long) { bare.Insert(FreshKey()); }),
           1.3);
    std::uint32_t len = 0;
    BTRCALL(brq::BtrOp::Close, eng.block.data(), nullptr, &len, nullptr, 0, 0);
  }
}

// `kInserters` processes inserting `each` records into the file at once,
// all through the engine or all bare; the seconds from the moment all were
// ready until the last was done.
constexpr int kInserters = 8;
double Inserters(bool engine, const std::string& setting, long firstKey, int each) {
  int ready[2], go[2];
  Require(::pipe(ready) == 0 && ::pipe(go) == 0, "pipes");
  std::vector<pid_t> children;
  for (int c = 0; c < kInserters; ++c) {
    const pid_t pid = ::fork();
    Require(pid >= 0, "fork");
    if (pid == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      const long from = firstKey + static_cast<long>(c) * each;
      auto work = [&](auto& side) {
        char byte = 'r';
        if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(2);
        for (int i = 0; i < each; ++i) side.Insert(2 * (from + i) + 1);
      };
      if (engine) {
        brq::SetRecordServer(setting);
        EngineSide side(kFile);
        work(side);
      } else {
        BareSide side(setting);
        work(side);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(ready[1]);
  ::close(go[0]);
  for (int c = 0; c < kInserters; ++c) {
    char byte = 0;
    Require(::read(ready[0], &byte, 1) == 1, "an inserter ready");
  }
  const auto t0 = Clock::now();
  const std::string bytes(kInserters, 'g');
  Require(::write(go[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "the start");
  bool ok = true;
  for (pid_t pid : children) {
    int status = 0;
    ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  ::close(ready[0]);
  ::close(go[1]);
  Require(ok, "the inserters");
  return seconds;
}

void ConcurrentInserts(const std::string& setting, int rounds) {
  std::printf("\n%d processes inserting into one file at once, %d rounds, sides alternating\n", kInserters, rounds);
  std::printf("%-34s %8s %10s %10s    %-17s   %s\n", "records/s (median)", "each", "engine", "bare", "bare/engine",
              "aim");
  std::printf("%-34s %30s    %5s %5s %5s\n", "", "", "q1", "med", "q3");
  for (const bool flushed : {true, false}) {
    CommitsFlushed(flushed);
    const int each = flushed ? 150 : 600;
    std::array<std::vector<double>, 2> rate;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
      double seconds[2] = {};
      for (int k = 0; k < 2; ++k) {
        const int side = (k + r) % 2;  // 0 engine, 1 bare
        const long first = 1000000 + (static_cast<long>(r) * 2 + side) * kInserters * each + (flushed ? 0 : 10000000);
        seconds[side] = Inserters(side == 0, setting, first, each);
        rate[side].push_back(kInserters * each / seconds[side]);
      }
      ratios.push_back(seconds[0] / seconds[1]);
    }
    const double median = Quantile(ratios, 0.5);
    std::printf("%-34s %8d %10.0f %10.0f    %5.2f %5.2f %5.2f   1.3%s\n",
                flushed ? "commits flushed" : "synchronous_commit off", each, Quantile(rate[0], 0.5),
                Quantile(rate[1], 0.5), Quantile(ratios, 0.25), median, Quantile(ratios, 0.75),
                median <= 1.3 ? "" : "  OVER");
    std::fflush(stdout);
  }
}

void Stats(const std::string& setting, int slices) {
  CommitsFlushed(false);
  brq::SetRecordServer(setting);
  BareSide bare(setting);
  // Stat, counting when asked: the median of 15 calls on each file.
  std::printf("\n%-34s %8s %8s %8s\n", "ms per Stat (median)", "records", "keys", "ms");
  auto statOf = [&](const std::string& name) {
    EngineSide file(name);
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
      const auto t0 = Clock::now();
      file.Stat();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    long counted = 0, keys = 0;
    for (int b = 3; b >= 0; --b) {
      counted = counted << 8 | file.data[6 + b];
      keys = keys << 8 | file.data[22 + b];
    }
    std::printf("%-34s %8ld %8ld %8.1f\n", name.c_str(), counted, keys, Quantile(ms, 0.5));
    BTRCALL(brq::BtrOp::Close, file.block.data(), nullptr, &file.len, nullptr, 0, 0);
  };
  statOf(kFile);
  const std::string large = "/B/BENCH/LARGE.BTR", largeDup = "/B/BENCH/LARGEDUP.BTR";
  MakeLargeFile(bare, large, 300000, false);
  MakeLargeFile(bare, largeDup, 300000, true);
  statOf(large);
  statOf(largeDup);

  // Inserts into two files alike, one with the earlier version's counting
  // trigger, in turn within each slice (synchronous_commit off).
  std::printf("\n%-34s %6s %8s %8s    %-17s\n", "us per insert (median)", "trips", "trigger", "none",
              "trigger/none");
  std::printf("%-34s %24s    %5s %5s %5s\n", "", "", "q1", "med", "q3");
  const std::string counted[2] = {"/B/BENCH/COUNTED.BTR", "/B/BENCH/COUNTEDDUP.BTR"};
  const std::string plain[2] = {"/B/BENCH/PLAIN.BTR", "/B/BENCH/PLAINDUP.BTR"};
  for (int dup = 0; dup < 2; ++dup) {
    MakeLargeFile(bare, counted[dup], kRecords, dup != 0);
    MakeLargeFile(bare, plain[dup], kRecords, dup != 0);
    AddCountingTrigger(bare, counted[dup], dup != 0);
    EngineSide with(counted[dup]), without(plain[dup]);
    long n = 10 * kRecords;
    Report(dup ? "insert, duplicates" : "insert, unique keys",
           Measure(
               slices, 200, [&](long) { with.Insert(dup ? 3 * (n++ % kRecords) : n++); },
               [&](long) { without.Insert(dup ? 3 * (n++ % kRecords) : n++); }),
           0);
    BTRCALL(brq::BtrOp::Close, with.block.data(), nullptr, &with.len, nullptr, 0, 0);
    BTRCALL(brq::BtrOp::Close, without.block.data(), nullptr, &without.len, nullptr, 0, 0);
  }
  Result dropped(PQexec(bare.pg, "DROP FUNCTION IF EXISTS bench_counted() CASCADE; DROP TABLE IF EXISTS bench_counts"));
  std::string error;
  for (const std::string& name : {large, largeDup, counted[0], counted[1], plain[0], plain[1]})
    brq::RemoveRecordFile(name, error);
}

}  // namespace

int main(int argc, char** argv) {
  int slices = 20;
  std::set<std::string> parts;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "calls" || arg == "inserters" || arg == "stat") {
      parts.insert(arg);
    } else if ((slices = std::atoi(arg.c_str())) < 2) {
      std::fprintf(stderr, "usage: server_bench [SLICES] [calls|inserters|stat]...\n");
      return 2;
    }
  }
  auto part = [&](const char* name) { return parts.empty() || parts.count(name) != 0; };
  const std::string setting = ServerSetting();
  brq::SetRecordServer(setting);
  MakeFile();

  std::printf("%ld records of %d bytes, key %d bytes, on %s; %d slices\n", kRecords, kRecordLength, kKeyLength,
              privateFolder.empty() ? "the server BRQ_RECORD_SERVER names" : "a private server that flushes its commits",
              slices);
  if (part("calls")) {
    Calls(setting, "over the server's socket", slices, 1.0);
    if (!privateFolder.empty()) {
      brq::test::DelayLink link(privateFolder, std::chrono::microseconds(500));
      std::string error;
      if (!link.Start(error)) Fail("the link: " + error);
      Calls(link.Setting("postgres"), "over a link of 0.5 ms each way", slices, 0.2);
      link.Stop();
    }
  }
  if (part("inserters")) ConcurrentInserts(setting, std::max(5, slices / 2));
  if (part("stat")) Stats(setting, slices);

  brq::SetRecordServer(setting);
  std::string error;
  brq::RemoveRecordFile(kFile, error);
  StopPrivateServer();
  return 0;
}
