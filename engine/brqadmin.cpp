// brqadmin: the record engine's admin tool. Creates record files, imports
// and exports their records, shows their description, verifies, backs up and
// lists held record locks. FILE is a real path. Records travel as
// Windows-1252 bytes, one record per line, LF line ends.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/recordfile.h"
#include "platform/base/cp1252.h"

namespace {

constexpr const char* kUsage =
    "usage: brqadmin create FILE --record-length N --key-length K [--duplicates]\n"
    "       brqadmin import FILE < records\n"
    "       brqadmin export FILE > records\n"
    "       brqadmin stat FILE\n"
    "       brqadmin verify FILE\n"
    "       brqadmin backup FILE COPY\n"
    "       brqadmin locks FILE\n";

// Any malformed command line ends here with exit status 2, which tells misuse apart from the
// status 1 that Fail gives for an operation that was tried and failed.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "brqadmin: %s\n", message.c_str());
  return 1;
}

// Only 1 to 5 decimal digits are accepted, so v stays below 100000 and cannot overflow. For
// example, "00042" gives 42, while "123456" is rejected before parsing. Zero and values above max
// are rejected too.
bool ParseLength(std::string_view text, unsigned long max, std::uint16_t& out) {
  if (text.empty() || text.size() > 5) return false;
  unsigned long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  if (v == 0 || v > max) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

// args[0] is FILE and the flags may come in any order. A repeated flag keeps its last value. A
// flag given without its value falls to the final branch.
int Create(const std::vector<std::string_view>& args) {
  std::uint16_t recordLength = 0, keyLength = 0;
  bool duplicates = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--duplicates") {
      duplicates = true;
    } else if (args[i] == "--record-length" && i + 1 < args.size()) {
      if (!ParseLength(args[++i], brq::kMaxRecordLength, recordLength)) return Usage();
    } else if (args[i] == "--key-length" && i + 1 < args.size()) {
      if (!ParseLength(args[++i], brq::kMaxKeyLength, keyLength)) return Usage();
    } else {
      return Usage();
    }
  }
  // Both lengths are required. The key is the record's first keyLength bytes, so it cannot be
  // longer than the record.
  if (recordLength == 0 || keyLength == 0 || keyLength > recordLength) return Usage();
  std::string error;
  if (!brq::CreateRecordFile(std::string(args[0]), recordLength, keyLength, duplicates, error)) return Fail(error);
  return 0;
}

// All records or none: one engine transaction around the inserts.
int Import(const std::string& path) {
  // All of stdin is read before the file is opened, so a read error stops the import before any
  // engine call is made.
  std::string input;
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) input.append(chunk, got);
  if (std::ferror(stdin)) return Fail("cannot read the records");

  brq::PositionBlock block{};
  int st = brq::EngineOpenPath(path, block);
  if (st != 0) return Fail(path + ": cannot open, status " + std::to_string(st));
  std::uint32_t len = 0;
  std::uint8_t stat[brq::kStatLength];
  std::uint32_t statLen = sizeof stat;
  std::uint8_t noKey[1];
  brq::EngineCall(brq::BtrOp::Stat, block, stat, statLen, std::span<std::uint8_t>(noKey, 0), 0);
  // The record length is the first two Stat bytes, low byte first: bytes 0x00 0x01 give 256.
  const std::size_t recordLength = stat[0] | (stat[1] << 8);
  // The key buffer has the maximum key length, which gives Insert room for any file's key.
  std::vector<std::uint8_t> record(recordLength), key(brq::kMaxKeyLength);

  // On failure the transaction is aborted, so no inserted record stays. The file is closed on
  // every path.
  auto finish = [&](int code, const std::string& message) {
    if (code != 0) brq::EngineCall(brq::BtrOp::AbortTransaction, block, {}, len, {}, 0);
    brq::EngineCall(brq::BtrOp::Close, block, {}, len, {}, 0);
    return code == 0 ? 0 : Fail(message);
  };
  st = brq::EngineCall(brq::BtrOp::BeginTransaction, block, {}, len, {}, 0);
  if (st != 0) return finish(1, path + ": cannot begin, status " + std::to_string(st));

  std::size_t lineNo = 0, count = 0, pos = 0;
  while (pos < input.size()) {
    std::size_t end = input.find('\n', pos);
    if (end == std::string::npos) end = input.size();
    std::string_view line(input.data() + pos, end - pos);
    // A trailing LF adds no empty record, because pos then equals the input size and the loop
    // stops. For example, "AB\nCD\n" gives two records. A blank line in the middle gives a record
    // of all spaces.
    pos = end + 1;
    ++lineNo;
    // CRLF line ends are accepted as well as LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > recordLength) {
      return finish(1, "line " + std::to_string(lineNo) + ": longer than the record length " +
                           std::to_string(recordLength) + "; nothing imported");
    }
    std::memcpy(record.data(), line.data(), line.size());
    // Short lines are padded with spaces. With record length 10, "ABC" is stored as ABC followed
    // by 7 spaces.
    std::memset(record.data() + line.size(), ' ', recordLength - line.size());
    // len is set again before every insert, because the call can change it and a write needs the
    // full record length.
    len = static_cast<std::uint32_t>(recordLength);
    st = brq::EngineCall(brq::BtrOp::Insert, block, record, len, key, 0);
    if (st != 0) {
      const std::string why = st == brq::BtrStatus::DuplicateKey ? "duplicate key" : "status " + std::to_string(st);
      return finish(1, "line " + std::to_string(lineNo) + ": " + why + "; nothing imported");
    }
    ++count;
  }
  st = brq::EngineCall(brq::BtrOp::EndTransaction, block, {}, len, {}, 0);
  if (st != 0) return finish(1, path + ": cannot commit, status " + std::to_string(st) + "; nothing imported");
  finish(0, {});
  std::printf("%zu records imported\n", count);
  return 0;
}

int Export(const std::string& path) {
  std::string error;
  bool ok = brq::ForEachRecord(
      path,
      [](std::string_view record) {
        // Each record is written as it is stored, padding included, then LF. A file's export
        // therefore gives lines that its import accepts again.
        std::fwrite(record.data(), 1, record.size(), stdout);
        std::fputc('\n', stdout);
      },
      error);
  if (!ok) return Fail(error);
  // The flush reports write errors that stayed hidden in stdout's buffer.
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the records");
}

int Stat(const std::string& path) {
  brq::RecordFileInfo info;
  std::string error;
  if (!brq::ReadRecordFileInfo(path, info, error)) return Fail(error);
  std::printf("record-length %u\nkey-length %u\nduplicates %s\npage-size %u\nrecords %llu\n", info.recordLength,
              info.keyLength, info.duplicates ? "yes" : "no", info.pageSize,
              static_cast<unsigned long long>(info.records));
  return 0;
}

int Verify(const std::string& path) {
  std::vector<std::string> problems;
  std::string error;
  if (!brq::VerifyRecordFile(path, problems, error)) return Fail(error);
  for (const auto& p : problems) std::printf("%s\n", p.c_str());
  // If there are problems, they are printed and the exit status is 1. "ok" is printed only when
  // there are none.
  if (!problems.empty()) return 1;
  std::printf("ok\n");
  return 0;
}

int Backup(const std::string& path, const std::string& copy) {
  std::string error;
  if (!brq::BackupRecordFile(path, copy, error)) return Fail(error);
  return 0;
}

int Locks(const std::string& path) {
  std::vector<brq::HeldLock> locks;
  std::string error;
  if (!brq::ListHeldLocks(path, locks, error)) return Fail(error);
  for (const auto& l : locks) {
    // The key is turned from Windows-1252 into UTF-8 for the terminal. The temporary string lives
    // until printf returns, so its c_str pointer stays valid during the call.
    std::printf("%lld\t%s\n", static_cast<long long>(l.recordId),
                l.exists ? ("'" + brq::Cp1252ToUtf8(l.key) + "'").c_str() : "(no such record)");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // At least a command and FILE are needed, so rest[0] below always exists.
  if (argc < 3) return Usage();
  const std::string_view cmd = argv[1];
  std::vector<std::string_view> rest(argv + 2, argv + argc);
  const std::string file(rest[0]);
  if (file.empty()) return Usage();
  if (cmd == "create") return Create(rest);
  // create checks its own arguments. backup takes exactly FILE and a non-empty COPY, and every
  // other command takes FILE alone.
  if (cmd == "backup") return rest.size() == 2 && !rest[1].empty() ? Backup(file, std::string(rest[1])) : Usage();
  if (rest.size() != 1) return Usage();
  if (cmd == "import") return Import(file);
  if (cmd == "export") return Export(file);
  if (cmd == "stat") return Stat(file);
  if (cmd == "verify") return Verify(file);
  if (cmd == "locks") return Locks(file);
  return Usage();
}
