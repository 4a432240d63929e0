// brqadmin's commands on one record file, a local one or one on the record
// server: create, import and export of its records (Windows-1252 bytes, or
// UTF-8 text with --utf8), stat, verify, backup, locks, and copy between
// the two homes. On the server each meets no restore at work: create and
// copy wait for any other brqadmin at work there (ServerWorkHeld), the
// others for a restore only (RestoreAwaited). Called by main
// (admin/commands.h).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "admin/commands.h"
#include "admin/commandsupport.h"
#include "admin/formreport.h"
#include "admin/holders.h"
#include "admin/interruptions.h"
#include "admin/localfile.h"
#include "admin/makerlock.h"
#include "admin/messages.h"
#include "admin/recordcopy.h"
#include "admin/recordfile.h"
#include "engine/engine.h"
#include "engine/lines.h"
#include "platform/base/cp1252.h"

namespace brq::commands {

namespace {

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

std::string CodePoint(char32_t cp) {
  char u[16];
  std::snprintf(u, sizeof u, "U+%04X", static_cast<unsigned>(cp));
  return u;
}

// A line of UTF-8 text as Windows-1252 bytes, or why it cannot be one.
bool FromUtf8(std::string_view line, std::string& out, std::string& why) {
  out.clear();
  for (std::size_t i = 0; i < line.size();) {
    char32_t cp = 0;
    const std::size_t n = brq::DecodeUtf8(line.substr(i), cp);
    if (n == 0) {
      why = "not UTF-8 at byte " + std::to_string(i + 1);
      return false;
    }
    unsigned char b = 0;
    if (!brq::UnicodeToCp1252(cp, b)) {
      why = "\"" + std::string(line.substr(i, n)) + "\" (" + CodePoint(cp) + ") is not a Windows-1252 character";
      return false;
    }
    out += static_cast<char>(b);
    i += n;
  }
  return true;
}

brq::RecordFileRef Ref(std::string_view name) {
  if (name.starts_with(kServer)) return {std::string(name.substr(kServer.size())), true};
  return {std::string(name), false};
}

}  // namespace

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
  if (recordLength == 0 || keyLength == 0 || keyLength > recordLength) return Usage();
  std::string error;
  // On the server, one brqadmin at work at a time, from before its first
  // connection there: a restore at work is waited for by the lock's session
  // alone, which it does not count as a program connected.
  brq::ServerWorkHeld alone;
  if (!brq::RecordServer().empty() && !alone.Take(error, "create", SayWaiting)) return Fail(error);
  brq::ServerChange change;
  if (!brq::CreateRecordFile(std::string(args[0]), recordLength, keyLength, duplicates, error, &change)) {
    return Fail(error);
  }
  ToldIfUpgraded(change);
  return 0;
}

// All records or none: every line is checked first, then one engine
// transaction holds the inserts.
int Import(const std::string& path, bool utf8) {
  std::string input;
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) input.append(chunk, got);
  if (std::ferror(stdin)) return Fail("cannot read the records");
  std::vector<std::string> lines;
  std::string why;
  brq::ForEachLine(input, [&](std::string_view line) {
    if (!why.empty()) return;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string record(line);
    if (utf8 && !FromUtf8(line, record, why)) {
      why = "line " + std::to_string(lines.size() + 1) + ": " + why;
      return;
    }
    lines.push_back(std::move(record));
  });
  if (!why.empty()) return Fail(why + "; nothing imported");

  brq::RestoreAwaited restore;
  std::string error;
  if (!restore.Take(error, "import", SayWaiting)) return Fail(error + "; nothing imported");
  brq::PositionBlock block{};
  int st = brq::EngineOpenPath(path, block);
  if (st != 0) return Fail(path + ": cannot open, status " + std::to_string(st));
  std::uint32_t len = 0;
  std::uint8_t stat[brq::kStatLength];
  std::uint32_t statLen = sizeof stat;
  std::uint8_t noKey[1];
  brq::EngineCall(brq::BtrOp::Stat, block, stat, statLen, std::span<std::uint8_t>(noKey, 0), 0);
  const std::size_t recordLength = stat[0] | (stat[1] << 8);
  std::vector<std::uint8_t> record(recordLength), key(brq::kMaxKeyLength);

  auto finish = [&](int code, const std::string& message) {
    if (code != 0) brq::EngineCall(brq::BtrOp::AbortTransaction, block, {}, len, {}, 0);
    brq::EngineCall(brq::BtrOp::Close, block, {}, len, {}, 0);
    return code == 0 ? 0 : Fail(message);
  };
  st = brq::EngineCall(brq::BtrOp::BeginTransaction, block, {}, len, {}, 0);
  if (st != 0) return finish(1, path + ": cannot begin, status " + std::to_string(st));

  std::size_t lineNo = 0, count = 0;
  for (const std::string& line : lines) {
    ++lineNo;
    if (line.size() > recordLength) {
      return finish(1, "line " + std::to_string(lineNo) + ": longer than the record length " +
                           std::to_string(recordLength) + "; nothing imported");
    }
    std::memcpy(record.data(), line.data(), line.size());
    std::memset(record.data() + line.size(), ' ', recordLength - line.size());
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
  std::printf("%s imported\n", Counted(count, "record", "records").c_str());
  return 0;
}

int Export(const std::string& path, bool utf8) {
  std::string error;
  brq::RestoreAwaited restore;
  if (!restore.Take(error, "export", SayWaiting)) return Fail(error);
  bool ok = brq::ForEachRecord(
      path,
      [utf8](std::string_view record) {
        const std::string text = utf8 ? brq::Cp1252ToUtf8(record) : std::string(record);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
      },
      error);
  if (!ok) return Fail(error);
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the records");
}

int Stat(const std::string& path) {
  brq::RecordFileInfo info;
  std::string error;
  brq::RestoreAwaited restore;
  if (!restore.Take(error, "stat", SayWaiting) || !brq::ReadRecordFileInfo(path, info, error)) return Fail(error);
  std::printf("record-length %u\nkey-length %u\nduplicates %s\npage-size %u\nrecords %llu\n", info.recordLength,
              info.keyLength, info.duplicates ? "yes" : "no", info.pageSize,
              static_cast<unsigned long long>(info.records));
  return 0;
}

int Verify(const std::string& path) {
  std::vector<std::string> problems;
  std::string error;
  brq::RestoreAwaited restore;
  if (!restore.Take(error, "verify", SayWaiting) || !brq::VerifyRecordFile(path, problems, error)) {
    return Fail(error);
  }
  for (const auto& p : problems) std::printf("%s\n", p.c_str());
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
  brq::RestoreAwaited restore;
  if (!restore.Take(error, "locks", SayWaiting) || !brq::ListHeldLocks(path, locks, error)) return Fail(error);
  if (locks.empty()) {
    std::printf("no locks\n");
    return 0;
  }
  std::printf("file\tkey\tprocess\n");
  for (const auto& l : locks) {
    const std::string key = l.exists ? "'" + brq::Printable(brq::Cp1252ToUtf8(l.key)) + "'"
                                     : "(record " + std::to_string(l.recordId) + " is gone)";
    // On the server: the program, its process and its machine.
    const std::string pid = !l.client.empty() ? l.client : l.pid > 0 ? std::to_string(l.pid) : "?";
    std::printf("%s\t%s\t%s\n", path.c_str(), key.c_str(), pid.c_str());
  }
  return 0;
}

int Copy(std::string_view from, std::string_view to) {
  const brq::RecordFileRef source = Ref(from), target = Ref(to);
  if (source.path.empty() || target.path.empty()) return Usage();
  if (source.onServer && !target.onServer) ForTheOwnerOnly();
  std::string error;
  // Ctrl+C and SIGTERM end the copy in order: nothing of it is left, and the
  // source is given back to the programs.
  brq::Interruptions interruptions;
  // As create: one brqadmin at work on the server from before its first
  // connection there.
  brq::ServerWorkHeld alone;
  if ((source.onServer || target.onServer) && !alone.Take(error, "copy", SayWaiting)) {
    return Fail(error + "; nothing copied");
  }
  std::size_t copied = 0;
  brq::ServerChange change;
  const bool ok = brq::CopyRecordFile(source, target, copied, error, &change);
  ToldIfUpgraded(change);
  if (!ok && brq::Interruptions::Seen()) return Fail("the copy was interrupted; nothing copied");
  if (!ok) return Fail(error + "; nothing copied");
  std::printf("%s copied\n", Counted(copied, "record", "records").c_str());
  return 0;
}

}  // namespace brq::commands
