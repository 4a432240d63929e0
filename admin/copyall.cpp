// brqadmin copy-all: every record file of an installation, found under its
// drive root ROOT as the programs find them, copied to the record server,
// or every file of the server's catalog to its place under ROOT, each as
// copy copies it; a target that exists is never overwritten (one with the
// source's shape and records counts as there already), a file that cannot
// be copied is reported and the others go on, and a summary ends it. The
// way back places the copies inside ROOT, never through a symbolic link.
// Called by main (admin/commands.h).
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

#include "admin/commands.h"
#include "admin/commandsupport.h"
#include "admin/drivewalk.h"
#include "admin/formreport.h"
#include "admin/holders.h"
#include "admin/interruptions.h"
#include "admin/localfile.h"
#include "admin/makerlock.h"
#include "admin/messages.h"
#include "admin/recordcopy.h"
#include "admin/recordfile.h"
#include "admin/secondnames.h"
#include "admin/servercatalog.h"
#include "engine/engine.h"
#include "engine/servername.h"

namespace brq::commands {

namespace {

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
  bool stopped = false;
  std::string notCopiedLast;  // the file last worked on, where it was not copied
  for (std::size_t at = 0; at < names.size(); ++at) {
    const std::string& name = names[at];
    error.clear();
    // A failure as its line tells it: the file named once, by the path the
    // reason begins with where it begins with one of the file's (its name,
    // or its place under ROOT: the side that failed), else by its name.
    const auto failure = [&name](const std::string& local, const std::string& error) {
      if (error.starts_with(name + ": ") || (!local.empty() && error.starts_with(local + ": "))) return error;
      return name + ": " + error;
    };
    // Once the lock is lost, another brqadmin may come between two files
    // (a restore, which would put back the files before): the work stops.
    // So it does once interrupted.
    if (brq::Interruptions::Seen()) error = "copy-all was interrupted";
    if (!error.empty() || !alone.Held(error)) {
      std::fprintf(stderr, "brqadmin: %s; stopped before %s: it and every file after it not copied\n",
                   error.c_str(), brq::Printable(name).c_str());
      failed += names.size() - at;
      stopped = true;
      break;
    }
    notCopiedLast = name;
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
                   " register on the server (%s); not copied\n",
                   brq::Printable(root + name).c_str(), SameAs(root, *second->second).c_str(),
                   KeptUnder(*second->second).c_str(),
                   WhatToDo(*second->second, "give the drive a folder of its own, or take the name away"));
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
    const bool exists = toServer ? held.count(name) != 0 : brq::Exists(local);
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
        std::fprintf(stderr, "brqadmin: %s; not copied\n", failure(local, error).c_str());
        ++failed;
        continue;
      }
      if (brq::CompareRecordFiles(toServer ? disk : server, toServer ? server : disk, likeness, records, error) &&
          likeness == brq::Likeness::Same) {
        std::printf("%s, with the same %s\n", where.c_str(), Counted(records, "record", "records").c_str());
        ++there;
        notCopiedLast.clear();
        continue;
      }
      if (error.empty()) {
        error = likeness == brq::Likeness::OtherShape ? "its shape differs from " + source
                                                      : "its records differ from " + source;
      }
      // The target named once: `where` names it.
      if (const std::string target = toServer ? name : local; error.starts_with(target + ": ")) {
        error.erase(0, target.size() + 2);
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
      notCopiedLast.clear();
      continue;
    }
    std::fprintf(stderr, "brqadmin: %s; not copied\n", failure(local, error).c_str());
    ++failed;
  }
  // Interrupted at the last file it worked on: nothing after it to stop
  // before, but said all the same.
  if (!stopped && brq::Interruptions::Seen() && !notCopiedLast.empty()) {
    std::fprintf(stderr, "brqadmin: copy-all was interrupted; stopped at %s, the last file: it not copied\n",
                 brq::Printable(notCopiedLast).c_str());
  }
  std::string summary = Counted(copied, "file", "files") + " copied";
  if (there) summary += ", " + std::to_string(there) + (toServer ? " on the server already" : " on the disk already");
  if (failed) summary += ", " + std::to_string(failed) + " not copied";
  std::printf("%s\n", summary.c_str());
  return failed ? 1 : 0;
}

}  // namespace

// The arguments after copy-all: [--keep-existing] ROOT server:, or
// [--keep-existing] server: ROOT.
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

}  // namespace brq::commands
