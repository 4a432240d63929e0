// brqadmin: the record engine's admin tool. Creates record files, imports
// and exports their records, shows their description, verifies, backs up and
// lists held record locks, and copies files between the local disk and the
// record server, one file or a whole installation's; on the record server
// it also tells the database's form, brings it to this version's and
// restores it from a dump. FILE is a real path, or with a record server set
// (BRQ_RECORD_SERVER) the file's logical path on the server. Records travel
// one record per line, LF line ends (CR LF read as well), as Windows-1252
// bytes, or with --utf8 as UTF-8 text converted on the way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "admin/commandsupport.h"
#include "admin/formreport.h"
#include "admin/interruptions.h"
#include "admin/makerlock.h"
#include "admin/messages.h"
#include "admin/recordfile.h"
#include "admin/secondnames.h"
#include "engine/engine.h"
#include "engine/lines.h"
#include "engine/servername.h"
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

brq::RecordFileRef Ref(std::string_view name) {
  if (name.starts_with(kServer)) return {std::string(name.substr(kServer.size())), true};
  return {std::string(name), false};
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

bool LocalExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// The folder `path`, made with the folders above it where it is not there
// yet; false with the reason where it cannot be had.
bool MadeFolder(const std::string& path, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = path + ": not a folder";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (!ec) return true;
  error = path + ": " + ec.message();
  return false;
}

// The place under `root` of the file `name` (a name a logical path gives,
// "/D/DAT/X.BTR"), with its folders made as needed and none of them reached
// through a symbolic link, so that what is written lands inside ROOT; "" and
// the reason when it cannot be had.
std::string PlaceUnder(const std::string& root, const std::string& name, std::string& error) {
  int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string path = root;
  for (std::size_t from = 1, slash; dir >= 0 && (slash = name.find('/', from)) != std::string::npos; from = slash + 1) {
    const std::string folder = name.substr(from, slash - from);
    path += "/" + folder;
    if (::mkdirat(dir, folder.c_str(), 0777) != 0 && errno != EEXIST) {
      error = path + ": " + std::strerror(errno);
      ::close(dir);
      return {};
    }
    const int next = ::openat(dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
      error = path + ": a symbolic link or not a folder (a copy is written inside ROOT only)";
    } else if (next < 0) {
      error = path + ": " + std::strerror(errno);
    }
    ::close(dir);
    dir = next;
  }
  if (dir < 0) {
    if (error.empty()) error = root + ": " + std::strerror(errno);
    return {};
  }
  ::close(dir);
  return root + name;
}

// Whether the folder `root` holds a drive folder (A to Z; a link to a folder
// counts, as the walk follows one there).
bool HasDriveFolder(const std::string& root) {
  struct stat st {};
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (::stat((root + "/" + letter).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  }
  return false;
}

// Every record file of the installation under the drive root `root` to the
// record server (`toServer`) or back, file by file: a file that cannot be
// copied is reported and the others go on.
int CopyAll(std::string root, bool toServer, bool keepExisting) {
  if (brq::RecordServer().empty()) return Fail("no record server is set (BRQ_RECORD_SERVER)");
  // The report goes out line by line, in order with the failures on stderr.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  struct stat st {};
  std::vector<std::string> onServer, names;
  brq::LocalRecordFiles found;
  std::string error;
  if (toServer && (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return Fail(root + ": not a folder");
  // Ctrl+C and SIGTERM stop the work in order: the file at work is left as
  // it was (a copy of it half made is removed), what was copied stays.
  brq::Interruptions interruptions;
  // No other brqadmin between two files of this one, nor while it looks
  // at what is on the server.
  brq::ServerWorkHeld alone;
  if (!alone.Take(error, "copy-all", SayWaiting)) {
    return Fail(error + (toServer ? "; nothing copied" : "; nothing copied back"));
  }
  if (!brq::ListServerRecordFiles(onServer, error)) return Fail(error);
  if (toServer && !brq::ServerOwnerConnected(error)) return Fail(error + "; nothing copied");
  if (toServer && !brq::ListLocalRecordFiles(root, onServer, found, error)) return Fail(error);
  names = toServer ? found.names : onServer;
  // A link below the drive folders, a second name of a folder or file, and
  // each name of a file the server holds under two, are reported in their
  // places among the files.
  const std::set<std::string> linked(found.links.begin(), found.links.end());
  std::map<std::string, const brq::SecondName*> secondOf;
  std::map<std::string, const brq::HeldTwice*> twiceOf;
  for (const auto& second : found.seconds) secondOf[second.name] = &second;
  for (const auto& twice : found.twice) twiceOf[twice.name] = &twice;
  names.insert(names.end(), found.links.begin(), found.links.end());
  for (const auto& second : found.seconds) names.push_back(second.name);
  for (const auto& twice : found.twice) names.push_back(twice.name);
  std::sort(names.begin(), names.end());
  if (names.empty() && !toServer) return Fail("the record server holds no record files");
  if (names.empty()) {
    // A copy run again once the removal has taken every file finds nothing
    // left to copy: everything is on the server, which exit code 0 says. A
    // ROOT without a drive folder is no drive root (a wrong path, say).
    if (!HasDriveFolder(root)) return Fail(brq::Printable(root) + ": no drive folders (A to Z) in it");
    std::printf("%s: no record files in its drive folders: nothing to copy\n", brq::Printable(root).c_str());
    return 0;
  }
  if (!toServer) {
    ForTheOwnerOnly();
    // The way back makes ROOT when it is not there yet.
    if (!MadeFolder(root, error)) return Fail(error);
  }
  const std::set<std::string> held(onServer.begin(), onServer.end());

  std::size_t copied = 0, there = 0, failed = 0;
  for (std::size_t at = 0; at < names.size(); ++at) {
    const std::string& name = names[at];
    error.clear();
    // Once the lock is lost, another brqadmin may come between two files
    // (a restore, which would put back the files before): the work stops.
    // So it does once interrupted.
    if (brq::Interruptions::Seen()) error = "copy-all was interrupted";
    if (!error.empty() || !alone.Held(error)) {
      std::fprintf(stderr, "brqadmin: %s; stopped before %s: it and every file after it not copied\n",
                   error.c_str(), brq::Printable(name).c_str());
      failed += names.size() - at;
      break;
    }
    if (linked.count(name) != 0) {
      std::fprintf(stderr,
                   "brqadmin: %s: a symbolic link below the drive folders, not followed: nothing behind it was"
                   " copied (move the link out of the drive folders, or put what it points to in its place);"
                   " not copied\n",
                   brq::Printable(root + name).c_str());
      ++failed;
      continue;
    }
    if (const auto second = secondOf.find(name); second != secondOf.end()) {
      // Two names of one local register would be two files on the server,
      // which the programs would write apart.
      std::fprintf(stderr,
                   "brqadmin: %s: %s: what is there is copied once, under %s; a second name of it would be a second"
                   " register on the server (give the drive a folder of its own, or take the name away); not"
                   " copied\n",
                   brq::Printable(root + name).c_str(), SameAs(root, *second->second).c_str(),
                   KeptUnder(*second->second).c_str());
      ++failed;
      continue;
    }
    if (const auto twice = twiceOf.find(name); twice != twiceOf.end()) {
      std::fprintf(stderr, "brqadmin: %s: %s; not copied\n", brq::Printable(root + name).c_str(),
                   HeldUnderTwo(root, *twice->second).c_str());
      ++failed;
      continue;
    }
    // Only a name a logical path gives is the same place on both sides,
    // and only such a name stays inside ROOT.
    if (!brq::LogicalPathOf(name)) {
      std::fprintf(stderr, "brqadmin: %s: refused, no logical path gives this name; not copied\n",
                   brq::Printable(name).c_str());
      ++failed;
      continue;
    }
    const std::string local = toServer ? root + name : PlaceUnder(root, name, error);
    if (local.empty()) {
      std::fprintf(stderr, "brqadmin: %s: %s; not copied\n", name.c_str(), error.c_str());
      ++failed;
      continue;
    }
    const brq::RecordFileRef disk{local, false}, server{name, true};
    const bool exists = toServer ? held.count(name) != 0 : LocalExists(local);
    if (exists) {
      // A target that holds what the source holds is where it should be;
      // any other is never overwritten, and the source's records are not
      // where they should be.
      const std::string where = toServer ? name + " is on the server already" : local + " exists already";
      const std::string source = toServer ? "the local file's" : "the server's";
      brq::Likeness likeness = brq::Likeness::Same;
      std::uint64_t records = 0;
      brq::LocalFileHeld hold;
      if (!brq::TakeSource(toServer ? disk : server, hold, error)) {
        std::fprintf(stderr, "brqadmin: %s: %s; not copied\n", name.c_str(), error.c_str());
        ++failed;
        continue;
      }
      if (brq::CompareRecordFiles(toServer ? disk : server, toServer ? server : disk, likeness, records, error) &&
          likeness == brq::Likeness::Same) {
        std::printf("%s, with the same %s\n", where.c_str(), Counted(records, "record", "records").c_str());
        ++there;
        continue;
      }
      if (error.empty()) {
        error = likeness == brq::Likeness::OtherShape ? "its shape differs from " + source
                                                      : "its records differ from " + source;
      }
      if (keepExisting) {
        std::fprintf(stderr, "brqadmin: %s; left as it is; %s\n", where.c_str(), error.c_str());
      } else {
        std::fprintf(stderr, "brqadmin: %s; %s; not copied\n", where.c_str(), error.c_str());
      }
      ++failed;
      continue;
    }
    std::size_t records = 0;
    brq::ServerChange change;
    if (brq::CopyRecordFile(toServer ? disk : server, toServer ? server : disk, records, error, &change)) {
      ToldIfUpgraded(change);
      std::printf("%s: %s copied\n", name.c_str(), Counted(records, "record", "records").c_str());
      ++copied;
      continue;
    }
    std::fprintf(stderr, "brqadmin: %s: %s; not copied\n", name.c_str(), error.c_str());
    ++failed;
  }
  std::string summary = Counted(copied, "file", "files") + " copied";
  if (there) summary += ", " + std::to_string(there) + (toServer ? " on the server already" : " on the disk already");
  if (failed) summary += ", " + std::to_string(failed) + " not copied";
  std::printf("%s\n", summary.c_str());
  return failed ? 1 : 0;
}

// The local record files under the drive root `root` that the record
// server holds as they are (the same shape and records), removed whole,
// each with what the engine keeps beside it; every other one kept and named
// with why: the server holds no such file or another one, a program has it
// open, it cannot be read, or a part of it cannot be removed by this user.
// A file is kept from the programs from the comparison to its removal, so
// that nothing written or opened meanwhile goes. A local register of
// several names is compared and removed under the one copy-all copies it
// under, and not while a hard link would keep its records under another;
// every other name is named and kept. Parts of record files left without
// them are named for the user to remove.
int RemoveCopied(std::string root) {
  if (brq::RecordServer().empty()) return Fail("no record server is set (BRQ_RECORD_SERVER)");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Ctrl+C and SIGTERM stop the work in order: the file at work is kept
  // whole, what was removed stays removed.
  brq::Interruptions interruptions;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::vector<std::string> onServer;
  brq::LocalRecordFiles found;
  std::string error;
  // No other brqadmin from the first look at the server to the last
  // removal: a restore meanwhile would take away what a file was compared
  // with. One started before is waited for, and what it restored compared.
  brq::ServerWorkHeld alone;
  if (!alone.Take(error, "remove-copied", SayWaiting)) return Fail(error);
  if (!brq::ListServerRecordFiles(onServer, error)) return Fail(error);
  if (!brq::ListLocalRecordFiles(root, onServer, found, error)) return Fail(error);
  const std::set<std::string> held(onServer.begin(), onServer.end());
  std::map<std::string, std::string> why;  // the files and links kept, by their names
  for (const std::string& link : found.links) {
    why[link] = "a symbolic link below the drive folders, not followed: nothing behind it was removed";
  }
  for (const auto& second : found.seconds) {
    why[second.name] = SameAs(root, second) + ": what is there is removed only under " + KeptUnder(second) +
                       "; take the name away, or give the drive a folder of its own";
  }
  for (const auto& twice : found.twice) why[twice.name] = HeldUnderTwo(root, twice);
  for (const auto& linked : found.hardLinked) {
    std::vector<std::string> others;
    for (const std::string& other : linked.others) others.push_back(brq::Printable(root + other));
    const std::string other = others.size() == 1 ? "the other name" : "the other names";
    why[linked.name] = "the same file as " + Listed(others) + " (a hard link): removed under this name, its"
                       " records would stay on this disk under " + other + "; take " + other + " away first";
  }
  for (const std::string& part : found.partsLeft) why[part] = brq::LeftWithoutItsFile(root + part);
  std::size_t removed = 0, after = 0;  // after: the files it stopped before
  std::string stopped;                 // why the work stopped before a file
  const std::vector<std::string>& names = found.names;
  for (std::size_t at = 0; at < names.size(); ++at) {
    const std::string& name = names[at];
    if (why.count(name) != 0) continue;
    const std::string local = root + name;
    if (brq::Interruptions::Seen()) {
      stopped = "remove-copied was interrupted; stopped before " + brq::Printable(local) +
                ": it and every file after it kept";
      after = names.size() - at;
      break;
    }
    // The reason, without the file's path where it begins with it: the
    // line that tells it names the file.
    const auto reason = [&local](const std::string& error) {
      return error.starts_with(local + ": ") ? error.substr(local.size() + 2) : error;
    };
    brq::LocalFileHeld hold;
    brq::Likeness likeness = brq::Likeness::Same;
    std::uint64_t records = 0;
    error.clear();
    if (!hold.Take(local, error)) {
      why[name] = reason(error);
    } else if (held.count(name) == 0) {
      why[name] = "the server holds no file " + brq::Printable(name) + ": copy it first";
    } else if (!brq::CompareRecordFiles({local, false}, {name, true}, likeness, records, error)) {
      why[name] = reason(error);
    } else if (likeness != brq::Likeness::Same) {
      why[name] = std::string(likeness == brq::Likeness::OtherShape ? "its shape differs" : "its records differ") +
                  " from the server's " + brq::Printable(name);
    } else if (brq::Interruptions::Seen()) {
      why[name] = "interrupted";
    } else if (!alone.Held(error)) {
      // Once the lock is lost, a restore may have come since the
      // comparison: the work stops.
      stopped = error + "; stopped before " + brq::Printable(local) + ": it and every file after it kept";
      after = names.size() - at;
      break;
    } else if (!brq::RemoveRecordFile(brq::RecordFileRef{local, false}, error)) {
      why[name] = reason(error);
    } else {
      hold.Release();
      std::printf("%s: removed, the server holds its %s\n", brq::Printable(local).c_str(),
                  Counted(records, "record", "records").c_str());
      ++removed;
    }
  }
  for (const auto& [name, reason] : why) {
    std::fprintf(stderr, "brqadmin: %s: %s; kept\n", brq::Printable(root + name).c_str(), reason.c_str());
  }
  if (!stopped.empty()) std::fprintf(stderr, "brqadmin: %s\n", stopped.c_str());
  const std::size_t kept = why.size() + after;
  std::string summary = Counted(removed, "file", "files") + " removed";
  if (kept) summary += ", " + std::to_string(kept) + " kept";
  std::printf("%s\n", summary.c_str());
  return kept ? 1 : 0;
}

int Form() {
  brq::ServerForm form;
  std::string error;
  if (!brq::ReadServerForm(form, error)) return Fail(error);
  TellForm(form);
  return form.Current() && form.outside.empty() && form.missing.empty() ? 0 : 1;
}

// The database as the dump holds it, then its form as `form` tells it,
// and how many record files it held before.
int Restore(const std::string& dump) {
  std::string error;
  std::size_t before = 0;
  // The form as the dump left it, read before the restore's lock goes: a
  // brqadmin that waited for the restore may make a file right after.
  brq::ServerForm form;
  std::string formError;
  bool formRead = false;
  if (!brq::RestoreServerDump(dump, before, error, [&] { formRead = brq::ReadServerForm(form, formError); })) {
    return Fail(error);
  }
  const std::string restored = "restored from " + dump + " in place of " + Files(before);
  if (!formRead) {
    std::printf("%s\n", restored.c_str());
    std::fprintf(stderr, "brqadmin: its form cannot be told: %s\n", formError.c_str());
    return 0;
  }
  std::printf("%s: ", restored.c_str());
  TellForm(form);
  return 0;
}

// Exit code 1 when the database is not in this version's form afterwards.
int Upgrade() {
  brq::ServerChange change;
  std::string error;
  brq::ServerWorkHeld alone;
  if (!alone.Take(error, "upgrade", SayWaiting) || !brq::UpgradeServerForm(change, error)) {
    return Fail(error + "; nothing changed");
  }
  if (!change.before.catalog) {
    std::printf("nothing to do: no record files yet\n");
    return 0;
  }
  return ToldUpgrade(change) ? 0 : 1;
}

int CopyAll(std::vector<std::string_view> args) {
  const auto flag = std::find(args.begin(), args.end(), std::string_view("--keep-existing"));
  const bool keepExisting = flag != args.end();
  if (keepExisting) args.erase(flag);
  if (args.size() != 2 || (args[0] == kServer) == (args[1] == kServer)) return Usage();
  const bool toServer = args[1] == kServer;
  const std::string_view root = toServer ? args[0] : args[1];
  if (root.empty() || root.starts_with(kServer) || root.starts_with("--")) return Usage();
  return CopyAll(std::string(root), toServer, keepExisting);
}

}  // namespace
}  // namespace brq::commands

// The commands main hands the work to, and the usage.
using namespace brq::commands;

int main(int argc, char** argv) {
  if (argc == 2 && argv[1] == std::string_view("form")) return Form();
  if (argc == 2 && argv[1] == std::string_view("upgrade")) return Upgrade();
  if (argc < 3) return Usage();
  const std::string_view cmd = argv[1];
  std::vector<std::string_view> rest(argv + 2, argv + argc);
  bool utf8 = false;
  if (cmd == "import" || cmd == "export") {
    const auto it = std::find(rest.begin(), rest.end(), std::string_view("--utf8"));
    if (it != rest.end()) {
      utf8 = true;
      rest.erase(it);
    }
  }
  if (cmd == "copy-all") return CopyAll(rest);
  if (cmd == "remove-copied") {
    return rest.size() == 1 && !rest[0].empty() && !rest[0].starts_with("--") ? RemoveCopied(std::string(rest[0]))
                                                                              : Usage();
  }
  if (cmd == "restore") return rest.size() == 1 && !rest[0].empty() ? Restore(std::string(rest[0])) : Usage();
  if (rest.empty()) return Usage();
  const std::string file(rest[0]);
  if (file.empty() || file.rfind("--", 0) == 0) return Usage();
  if (cmd == "create") return Create(rest);
  if (cmd == "copy") {
    // The local side of a copy is a real path whatever the setting says.
    return rest.size() == 2 ? Copy(rest[0], rest[1]) : Usage();
  }
  if (cmd == "backup") return rest.size() == 2 && !rest[1].empty() ? Backup(file, std::string(rest[1])) : Usage();
  if (rest.size() != 1) return Usage();
  if (cmd == "import") return Import(file, utf8);
  if (cmd == "export") return Export(file, utf8);
  if (cmd == "stat") return Stat(file);
  if (cmd == "verify") return Verify(file);
  if (cmd == "locks") return Locks(file);
  return Usage();
}
