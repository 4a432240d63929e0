#pragma once
// What the engine benchmarks share: the generated records and file, and the
// quartiles of a set of figures.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "admin/localfile.h"
#include "engine/btrcall.h"
#include "engine/engine.h"

namespace brq::bench {

// The file both engine benchmarks work on.
constexpr int kRecordLength = 64;
constexpr int kKeyLength = 8;
constexpr long kRecords = 20000;

// The value at quantile q (0..1) of the figures, between neighbours.
inline double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const auto lo = static_cast<std::size_t>(at);
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// Generated records: an eight-digit key, the rest `fill`.
inline std::string KeyOf(long i) {
  char k[24];
  std::snprintf(k, sizeof k, "%08ld", i);
  return k;
}

inline std::string RecordOf(long i, char fill, std::size_t length) {
  std::string r = KeyOf(i);
  r.resize(length, fill);
  return r;
}

// A new record file at `path` (a disk path, or a name on the record server
// in force) holding `records` records with the even keys 0, 2, 4, ... (the
// odd ones are left for inserts), written through the engine in one
// transaction. False with the reason in `error`.
inline bool MakeFilledFile(const std::string& path, long records, std::uint16_t recordLength,
                           std::uint16_t keyLength, std::string& error) {
  if (!CreateRecordFile(path, recordLength, keyLength, false, error)) return false;
  PositionBlock block{};
  if (EngineOpenPath(path, block) != 0) {
    error = "the file made cannot be opened";
    return false;
  }
  std::vector<std::uint8_t> data(recordLength), key(keyLength);
  std::uint32_t len = 0;
  bool ok = BTRCALL(BtrOp::BeginTransaction, block.data(), nullptr, &len, nullptr, 0, 0) == 0;
  for (long i = 0; ok && i < records; ++i) {
    const std::string r = RecordOf(i * 2, 'r', recordLength);
    std::memcpy(data.data(), r.data(), recordLength);
    len = recordLength;
    ok = BTRCALL(BtrOp::Insert, block.data(), data.data(), &len, key.data(), keyLength, 0) == 0;
  }
  ok = ok && BTRCALL(BtrOp::EndTransaction, block.data(), nullptr, &len, nullptr, 0, 0) == 0;
  BTRCALL(BtrOp::Close, block.data(), nullptr, &len, nullptr, 0, 0);
  if (!ok) error = "filling the file failed";
  return ok;
}


// Ends the benchmark when a step it needs failed.
inline void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
  }
}

// The engine side of a benchmark: one file open through the engine as a
// program opens it (on the disk, or on the record server in force).
struct EngineSide {
  PositionBlock block{};
  std::uint8_t data[1024];
  std::uint8_t key[kKeyLength];
  std::uint32_t len = 0;

  explicit EngineSide(const std::string& path) { Require(EngineOpenPath(path, block) == 0, "engine open"); }
  int Call(std::uint16_t op) {
    len = kRecordLength;
    return BTRCALL(op, block.data(), data, &len, key, kKeyLength, 0);
  }
  void GetEqual(long i, std::uint16_t lock = 0) {
    std::memcpy(key, KeyOf(i).data(), kKeyLength);
    Require(Call(BtrOp::GetEqual + lock) == 0, "engine get equal");
  }
  // `steps` get greater from key `from` on (at the end: from the start).
  void Steps(long from, int steps) {
    std::memcpy(key, KeyOf(from).data(), kKeyLength);
    for (int s = 0; s < steps; ++s) {
      if (Call(BtrOp::GetGreater) != 0) std::memset(key, 0, kKeyLength);
    }
  }
  long Walk() {
    std::memset(key, 0, kKeyLength);
    long n = 0;
    while (Call(BtrOp::GetGreater) == 0) ++n;
    return n;
  }
  void LockRelease(long i) {
    GetEqual(i, BtrOp::SingleLockNoWait);
    Require(Call(BtrOp::Unlock) == 0, "engine unlock");
  }
  void LockedReadUpdate(long i, char fill) {
    GetEqual(i, BtrOp::SingleLockNoWait);
    std::memset(data + kKeyLength, fill, kRecordLength - kKeyLength);
    Require(Call(BtrOp::Update) == 0, "engine update");
  }
  void ReadUpdate(long i, char fill) {
    GetEqual(i);
    std::memset(data + kKeyLength, fill, kRecordLength - kKeyLength);
    Require(Call(BtrOp::Update) == 0, "engine update");
  }
  void Insert(long i) {
    std::memcpy(data, RecordOf(i, 'i', kRecordLength).data(), kRecordLength);
    Require(Call(BtrOp::Insert) == 0, "engine insert");
  }
  void Stat() {
    len = sizeof data;
    Require(BTRCALL(BtrOp::Stat, block.data(), data, &len, key, kKeyLength, 0) == 0, "engine stat");
  }
};

}  // namespace brq::bench
