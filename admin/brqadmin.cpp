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

#include "admin/drivewalk.h"
#include "admin/holders.h"
#include "admin/interruptions.h"
#include "admin/localfile.h"
#include "admin/makerlock.h"
#include "admin/messages.h"
#include "admin/recordcopy.h"
#include "admin/recordfile.h"
#include "admin/serverfile.h"
#include "admin/serverrestore.h"
#include "admin/serversql.h"
#include "engine/engine.h"
#include "engine/lines.h"
#include "engine/servername.h"
#include "platform/base/cp1252.h"

namespace {

constexpr const char* kUsage =
    "usage: brqadmin create FILE --record-length N --key-length K [--duplicates]\n"
    "       brqadmin import [--utf8] FILE < records\n"
    "       brqadmin export [--utf8] FILE > records\n"
    "       brqadmin stat FILE\n"
    "       brqadmin verify FILE\n"
    "       brqadmin backup FILE COPY\n"
    "       brqadmin locks FILE\n"
    "       brqadmin copy SOURCE TARGET\n"
    "       brqadmin copy-all [--keep-existing] ROOT server:\n"
    "       brqadmin copy-all [--keep-existing] server: ROOT\n"
    "       brqadmin remove-copied ROOT\n"
    "       brqadmin form\n"
    "       brqadmin upgrade\n"
    "       brqadmin restore DUMP\n"
    "records: one record per line (LF or CR LF), Windows-1252 bytes; a short line is filled\n"
    "         with blanks. --utf8: the lines are UTF-8 text, converted from and to Windows-1252;\n"
    "         a character Windows-1252 cannot hold stops the import. An import is all or nothing.\n"
    "FILE: a local record file; with BRQ_RECORD_SERVER set, a file on that record server, named by\n"
    "      its logical path (D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR) or as /D/BRQDAT/BRQ/BRQ-DATA.BTR; a name no\n"
    "      logical path gives is refused. A file made there gives the programs' role\n"
    "      (BRQ_PROGRAMS_ROLE, else brq) the rights the programs need on it, no more. Only the\n"
    "      database's owner (or a role with its rights) makes files there, as create, copy and\n"
    "      copy-all do, and upgrades; a second brqadmin doing that waits for the first, or for a\n"
    "      restore (30 s). A copy-all holds off every other from its first file to its last.\n"
    "copy: SOURCE and TARGET are local files, or server:NAME for a file on the record server of\n"
    "      BRQ_RECORD_SERVER; TARGET must not exist; checked record for record, all or nothing.\n"
    "      A SOURCE that verify finds damaged, or a local one a program has open, is refused;\n"
    "      no program opens a local SOURCE while it is copied.\n"
    "      A copy from the server is written readable by the user who runs it only (0600);\n"
    "      a place where SQLite's -wal or -shm or a lock file is left without its record file\n"
    "      is refused, naming it. Ctrl+C (SIGINT) or SIGTERM ends copy, copy-all and\n"
    "      remove-copied in order: the file at work is left as it was (a copy half made is\n"
    "      removed), what was done is said, and the exit code is 1.\n"
    "copy-all: every record file of an installation whose drive root (the folder VENK_DRIVES\n"
    "      names) is ROOT, each copied as copy copies it: every *.BTR file under ROOT's drive\n"
    "      folders to the server under its path from the drive letter on (ROOT/D/BRQDAT/BRQ/X.BTR\n"
    "      is server:/D/BRQDAT/BRQ/X.BTR), or every file of the server's catalog to that place\n"
    "      under ROOT (ROOT and its folders made as needed, never through a symbolic link).\n"
    "      A symbolic link is followed at ROOT and at its drive folders, never below them: a link\n"
    "      there to a folder, or named *.BTR, is reported and counts as not copied, and so is a\n"
    "      second name of a folder or file (a drive folder linked to another, a hard link): what\n"
    "      is there is copied once, under the same name every run: the one the server holds; where\n"
    "      it holds none, one not reached through a link, else the first in byte order; where it\n"
    "      holds two or more, every name is reported and none is copied. A target that\n"
    "      exists is never overwritten: one with the shape and the records of its source counts\n"
    "      as there already, any other is reported and its source counts as not copied (with\n"
    "      --keep-existing reported as left as it is); a name no logical path gives is refused.\n"
    "      Each file and a summary are reported; the files copied stay copied; the exit code is\n"
    "      1 when any file was not copied, so 0 when every one is there (drive folders without\n"
    "      record files too: nothing to copy). The way back writes files and folders that only\n"
    "      the user who runs it can read (0600, 0700).\n"
    "remove-copied: removes every record file under ROOT's drive folders (found as copy-all\n"
    "      finds them) that the record server holds with the same shape and records, record\n"
    "      for record, whole: with its lock file and SQLite's -wal and -shm, or not at all\n"
    "      where this user may not remove one of them (another user's in a folder with the\n"
    "      sticky bit); keeps, and names with why, every other one (not on the server, other\n"
    "      records there, open in a program, unreadable, a part it may not remove), every link\n"
    "      copy-all does not follow, every second name of a folder or file, and every -wal,\n"
    "      -shm or lock file left without its record file (for you to remove); a file is\n"
    "      removed under the name copy-all copies it under, and kept while a hard link would keep\n"
    "      its records under another. No program opens a file from its comparison to its\n"
    "      removal, and no other brqadmin (a restore) works on the server from its first look\n"
    "      there to its last removal; one at work is waited for (30 s). It only reads the\n"
    "      server: the programs' setting will do. Exit code 1 when any was kept, so 0 when\n"
    "      none is left.\n"
    "form: the form of the record server's database: this version's, or what an earlier version\n"
    "      left in it; every record table outside the catalog (a restore of a backup made\n"
    "      before its file leaves it; no program reads it); and every file of the catalog\n"
    "      without its record table (no program can open it). Exit code 1 when any is found.\n"
    "upgrade: brings a database made by an earlier version to this version's form, in one\n"
    "      transaction, and says what it changed; nothing to do when it has that form already.\n"
    "      What is left (rights the programs' role has through PUBLIC or another role, or by\n"
    "      default privileges of a role the one connected cannot change: not the upgrade's to\n"
    "      take) is said as form says it, who takes it too, with exit code 1. A create or copy\n"
    "      to the server does the same first and says so. The programs of every workstation are\n"
    "      closed meanwhile.\n"
    "restore: puts the record server's database back as the dump DUMP holds it (pg_dump -Fc of\n"
    "      the database, made as its owner), in one transaction whatever it holds, as the\n"
    "      database's owner (run by the owner, a role with its rights or a superuser), with\n"
    "      pg_restore and psql from PATH: a file made after the dump is gone with its records.\n"
    "      Refused while any other session is connected to the database (a program under any\n"
    "      role, psql, pg_dump), at once while another brqadmin is at work (naming it), and for\n"
    "      a dump that holds no catalog of record files, or not its rows, or not the record\n"
    "      table of a file its catalog names, or not that table's rows; a dump pg_restore cannot\n"
    "      read whole changes nothing. A brqadmin that makes, copies, upgrades or removes copied\n"
    "      files meanwhile waits for it, and is not counted as connected. Once its COMMIT is\n"
    "      sent, whatever ends psql (Ctrl+C too), the server is asked whether it was kept. Says\n"
    "      how many record files the database held and holds. Exit code 1 when it failed, or\n"
    "      when it is not known whether it was kept.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "brqadmin: %s\n", message.c_str());
  return 1;
}

// Said once where the work waits for another brqadmin at work on the
// record server (ServerWorkHeld): who, and for how long at most.
void SayWaiting(const std::string& line) { std::fprintf(stderr, "brqadmin: %s\n", line.c_str()); }

// Says what bringing the database to this version's form did, when a
// create or a copy to the server did that first (below).
void ToldIfUpgraded(const brq::ServerChange& change);

using brq::Listed;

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

std::string Counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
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

// "server:NAME" names a file on the record server; anything else a local file.
constexpr std::string_view kServer = "server:";

brq::RecordFileRef Ref(std::string_view name) {
  if (name.starts_with(kServer)) return {std::string(name.substr(kServer.size())), true};
  return {std::string(name), false};
}

// The registers of the record server are for the eyes of whoever copies
// them to the disk only, as a dump made under umask 077: the files written
// (and their lock files) and the folders made.
void ForTheOwnerOnly() { ::umask(077); }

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

// A second name of a local register, as copy-all and remove-copied tell
// it: "the same folder as ROOT/D", and the name kept with why: "/D (not a
// link)".
std::string SameAs(const std::string& root, const brq::SecondName& second) {
  return std::string("the same ") + (second.folder ? "folder" : "file") + " as " + brq::Printable(root + second.first);
}
std::string KeptUnder(const brq::SecondName& second) {
  using Why = brq::SecondName::Why;
  const char* why = second.why == Why::OnServer   ? "the name the server holds"
                    : second.why == Why::NotALink ? "not a link"
                                                  : "the first in byte order";
  return brq::Printable(second.first) + " (" + why + ")";
}

// Why no name of a local file that the server holds under two or more is
// copied or removed: the server's files are registers the programs write
// apart, and only the administrator can tell which records to keep.
std::string HeldUnderTwo(const std::string& root, const brq::HeldTwice& twice) {
  std::vector<std::string> others, held;
  for (const std::string& other : twice.others) others.push_back(brq::Printable(root + other));
  for (const std::string& name : twice.held) held.push_back(brq::Printable(name));
  return "the same file as " + Listed(others) + ", and the server holds it under " + std::to_string(held.size()) +
         " names, " + Listed(held) + ", registers the programs write apart: compare them (brqadmin export), bring"
         " the records into the one to keep, and take every other name away here and from the programs' disk units";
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
  if (toServer && !brq::server::OwnerConnected(error)) return Fail(error + "; nothing copied");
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

std::string Files(std::size_t n) { return Counted(n, "record file", "record files"); }

// "what brqadmin makes", "what brqadmin and postgres make".
std::string WhatTheyMake(const std::vector<std::string>& roles) {
  return "what " + Listed(roles) + (roles.size() == 1 ? " makes" : " make");
}

// What an earlier version left in the database, one line each.
std::vector<std::string> EarlierForm(const brq::ServerForm& form) {
  std::vector<std::string> lines;
  const std::string role = "the programs' role " + form.programsRole;
  if (form.countingFunction) {
    lines.push_back("record counts kept by triggers on " + Counted(form.countedTables, "record table", "record tables") +
                    " (function brq_counted())");
  }
  if (form.countColumns) lines.push_back("count columns in the catalog (records, dupes)");
  if (form.programsChangeCatalog) {
    const auto& through = form.programsChangeThrough;
    const std::string how = form.programsChangeOwn ? " (also through " : " (through ";
    lines.push_back(role + " may change the catalog" + (through.empty() ? "" : how + Listed(through) + ")"));
  }
  if (form.programsCannotRead) lines.push_back(role + " may not read the catalog");
  if (!form.programsDefaultsOf.empty()) {
    lines.push_back("default privileges give " + role + " rights on " + WhatTheyMake(form.programsDefaultsOf));
  }
  return lines;
}

// The form of a database that holds the catalog, as `form` tells it: this
// version's, or what an earlier version left and what changes it.
void PrintForm(const brq::ServerForm& form) {
  if (form.Current()) {
    std::printf("%s, in this version's form\n", Files(form.files).c_str());
    return;
  }
  std::printf("%s, in an earlier version's form:\n", Files(form.files).c_str());
  for (const std::string& line : EarlierForm(form)) std::printf("  %s\n", line.c_str());
  const std::string through = Listed(form.programsChangeThrough);
  std::vector<std::string> others, left;
  for (const auto& d : form.programsDefaultsOfOthers) others.push_back(d.role);
  if (!through.empty()) left.push_back("the rights through " + through);
  if (!others.empty()) left.push_back("the default privileges of " + Listed(others));
  if (form.Upgradable()) {
    std::printf("brqadmin upgrade brings it to this version's form%s\n",
                left.empty() ? "" : (", but for " + Listed(left)).c_str());
  } else if (!through.empty()) {
    std::printf("brqadmin upgrade does not take the rights through %s: revoke them where they were given\n",
                through.c_str());
  }
  for (const auto& d : form.programsDefaultsOfOthers) {
    std::printf("brqadmin upgrade cannot take the default privileges of %s: %s (or a superuser) revokes them: %s\n",
                d.role.c_str(), d.role.c_str(), d.revoke.c_str());
  }
}

// What bringing the database to this version's form did, one line each:
// what the form read again afterwards no longer has of what it had.
std::vector<std::string> Done(const brq::ServerChange& change) {
  const brq::ServerForm &before = change.before, &after = change.after;
  const std::string role = "the programs' role " + before.programsRole;
  std::vector<std::string> done;
  if (before.countingFunction && !after.countingFunction) {
    done.push_back("dropped the triggers that kept record counts (on " +
                   Counted(before.countedTables, "record table", "record tables") +
                   ") and their function brq_counted()");
  }
  if (before.countColumns && !after.countColumns) {
    done.push_back("dropped the count columns of the catalog (records, dupes)");
  }
  if (before.programsChangeCatalog && !after.programsChangeCatalog) {
    done.push_back(role + " can no longer change the catalog (it reads it)");
  } else if (before.programsChangeOwn && !after.programsChangeOwn) {
    done.push_back(role + " lost its own rights to change the catalog (it reads it)");
  } else if (before.programsCannotRead && !after.programsCannotRead) {
    done.push_back(role + " may now read the catalog");
  }
  std::vector<std::string> gone;
  const auto& left = after.programsDefaultsOf;
  for (const std::string& r : before.programsDefaultsOf) {
    if (std::find(left.begin(), left.end(), r) == left.end()) gone.push_back(r);
  }
  if (!gone.empty()) {
    done.push_back("dropped the default privileges that gave " + role + " rights on " + WhatTheyMake(gone));
  }
  return done;
}

// What bringing the database to this version's form did and the form it
// left: this version's, or what is left of an earlier one (as `form` tells
// it). Whether it is in this version's form.
bool ToldUpgrade(const brq::ServerChange& change) {
  const std::vector<std::string> done = Done(change);
  for (const std::string& line : done) std::printf("%s\n", line.c_str());
  if (done.empty() && change.after.Current()) std::printf("nothing to do: ");
  PrintForm(change.after);
  return change.after.Current();
}

// A create or a copy to the server that brought the database to this
// version's form says so as upgrade does: workstations still on the
// earlier version can no longer use it.
void ToldIfUpgraded(const brq::ServerChange& change) {
  if (!Done(change).empty()) ToldUpgrade(change);
}

// The database's form as `form` tells it, with the record tables outside
// the catalog.
void TellForm(const brq::ServerForm& form) {
  if (!form.catalog) {
    std::printf("no record files yet: the first file made makes the catalog in this version's form\n");
  } else {
    PrintForm(form);
  }
  for (const auto& t : form.outside) {
    std::printf("%s: a record table outside the catalog, %s; no program reads it\n", t.table.c_str(),
                Counted(t.records, "record", "records").c_str());
  }
  for (const auto& m : form.missing) {
    std::printf("%s: in the catalog without its record table %s; no program can open it\n", m.name.c_str(),
                m.table.c_str());
  }
}

int Form() {
  brq::ServerForm form;
  std::string error;
  if (!brq::ServerSet(error) || !brq::server::ReadForm(form, error)) return Fail(error);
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
  if (!brq::ServerSet(error) ||
      !brq::server::Restore(dump, before, error, [&] { formRead = brq::server::ReadForm(form, formError); })) {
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
  if (!alone.Take(error, "upgrade", SayWaiting) || !brq::server::Upgrade(change, error)) {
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
