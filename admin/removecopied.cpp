// brqadmin remove-copied: the local record files under the drive root ROOT
// that the record server holds as they are removed, whole, and every other
// one kept and named with why; what copy-all would not copy (a link, a
// second name, a part left without its file) is named and kept too. Called
// by main (admin/commands.h).
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "admin/commands.h"
#include "admin/commandsupport.h"
#include "admin/drivewalk.h"
#include "admin/holders.h"
#include "admin/interruptions.h"
#include "admin/localfile.h"
#include "admin/makerlock.h"
#include "admin/messages.h"
#include "admin/recordcopy.h"
#include "admin/recordfile.h"
#include "admin/secondnames.h"
#include "engine/engine.h"

namespace brq::commands {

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
// them are named for the user to remove, and so is a lock file that cannot
// go once its record file has gone (the file is removed, counted so). Every
// file kept is counted once, also where the work stops early; stopped by
// an interruption, it says so, at the last file too.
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
                       "; " + WhatToDo(second, "take the name away, or give the drive a folder of its own");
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
  std::size_t removed = 0, withPartLeft = 0, after = 0;  // after: the files it stopped before
  std::string stopped;                                    // why the work stopped before a file
  std::string keptLast;                                   // the file last worked on, where it was kept
  const std::vector<std::string>& names = found.names;
  // The files from `at` on not told already (a name kept with why is
  // counted there), each once.
  const auto notYetTold = [&](std::size_t at) {
    return static_cast<std::size_t>(
        std::count_if(names.begin() + static_cast<std::ptrdiff_t>(at), names.end(),
                      [&](const std::string& name) { return why.count(name) == 0; }));
  };
  for (std::size_t at = 0; at < names.size(); ++at) {
    const std::string& name = names[at];
    if (why.count(name) != 0) continue;
    const std::string local = root + name;
    if (brq::Interruptions::Seen()) {
      stopped = "remove-copied was interrupted; stopped before " + brq::Printable(local) +
                ": it and every file after it kept";
      after = notYetTold(at);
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
    std::string left;
    error.clear();
    keptLast = local;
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
      after = notYetTold(at);
      break;
    } else if (!brq::RemoveRecordFile(brq::RecordFileRef{local, false}, error, &left)) {
      why[name] = reason(error);
    } else {
      hold.Release();
      keptLast.clear();
      std::printf("%s: removed, the server holds its %s\n", brq::Printable(local).c_str(),
                  Counted(records, "record", "records").c_str());
      ++removed;
      // Its records are gone; what could not go with them is the user's
      // to remove.
      if (!left.empty()) {
        std::fprintf(stderr, "brqadmin: %s\n", brq::Printable(left).c_str());
        ++withPartLeft;
      }
    }
  }
  // Interrupted at the last file it worked on: nothing after it to stop
  // before, but said all the same.
  if (stopped.empty() && brq::Interruptions::Seen() && !keptLast.empty()) {
    stopped = "remove-copied was interrupted; stopped at " + brq::Printable(keptLast) + ", the last file: it kept";
  }
  for (const auto& [name, reason] : why) {
    std::fprintf(stderr, "brqadmin: %s: %s; kept\n", brq::Printable(root + name).c_str(), reason.c_str());
  }
  if (!stopped.empty()) std::fprintf(stderr, "brqadmin: %s\n", stopped.c_str());
  const std::size_t kept = why.size() + after;
  std::string summary = Counted(removed, "file", "files") + " removed";
  if (withPartLeft) summary += " (" + std::to_string(withPartLeft) + " with its lock file left)";
  if (kept) summary += ", " + std::to_string(kept) + " kept";
  std::printf("%s\n", summary.c_str());
  return kept || withPartLeft ? 1 : 0;
}

}  // namespace brq::commands
