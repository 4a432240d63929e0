// The record files of an installation (drivewalk.h): the walk of the drive
// folders, what it reached by every name, and the choice of one name per
// register; and the names the record server's catalog holds.
#include "admin/drivewalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "admin/localfile.h"
#include "admin/serverfile.h"
#include "admin/serversql.h"

namespace brq {

namespace {

// The device and inode of a folder or file: two names with the same are one.
using Identity = std::pair<dev_t, ino_t>;
// A directory entry: the folder that holds it, and its name there. The
// names of one file reached through folders of other names share it; hard
// links do not.
using Entry = std::pair<Identity, std::string>;

// A name the walk reached a folder, file or link by; `linked`: through a
// drive folder that is a symbolic link.
struct Reached {
  std::string name;
  bool linked = false;
};

// The order in which a name is kept where the server holds none: one
// reached through no symbolic link first, then byte order.
bool KeptBefore(const Reached& a, const Reached& b) { return std::tie(a.linked, a.name) < std::tie(b.linked, b.name); }

const Reached& FirstKept(const std::vector<Reached>& names) {
  return *std::min_element(names.begin(), names.end(), KeptBefore);
}

// Why `first` is kept rather than `other` (`held`: the server holds it).
SecondName::Why WhyKept(bool held, const Reached& first, const Reached& other) {
  if (held) return SecondName::Why::OnServer;
  return !first.linked && other.linked ? SecondName::Why::NotALink : SecondName::Why::ByteOrder;
}

// Whether `name` lies below the folder `folder`.
bool Below(std::string_view name, const std::string& folder) {
  return name.size() > folder.size() && name.starts_with(folder) && name[folder.size()] == '/';
}

// Whether any of the sorted `names` lies below the folder `folder`.
bool AnyBelow(const std::set<std::string>& names, const std::string& folder) {
  const auto at = names.lower_bound(folder + "/");
  return at != names.end() && Below(*at, folder);
}

// What a walk of the drive folders has found, by every name it reached
// each by: record files (by their directory entries), folders, and links
// below the drive folders that may hide record files; and the folders it
// reached inside themselves (a folder mounted into itself), not walked
// again.
struct Walk {
  std::map<Identity, std::map<Entry, std::vector<Reached>>> files;
  std::map<Identity, std::vector<Reached>> folders;
  std::map<Entry, std::vector<Reached>> links, partsLeft;
  std::vector<SecondName> inside;
  std::vector<std::pair<Identity, std::string>> path;  // the folders being walked, outermost first
};

// The *.BTR files under the folder `dir` (reached as `at`, its device and
// inode `self`), and the symbolic links below it that may hide record
// files, none of them followed (see ListLocalRecordFiles). A folder reached
// before by another name is walked again: the names below it are names of
// the same files, and the server may hold any of them.
bool WalkRecordFiles(const std::string& dir, const Reached& at, const Identity& self, Walk& walk,
                     std::string& error) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    error = dir + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> entries;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry != "." && entry != "..") entries.push_back(entry);
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end());
  walk.path.emplace_back(self, at.name);
  bool ok = true;
  for (const std::string& entry : entries) {
    struct stat st {};
    const std::string path = dir + "/" + entry;
    if (::lstat(path.c_str(), &st) != 0) continue;
    const Reached here{at.name + "/" + entry, at.linked};
    // ".BTR" itself too, as the removal's *.BTR takes it.
    const bool recordFile = entry.ends_with(".BTR");
    if (S_ISLNK(st.st_mode)) {
      // A link to anything else names no record file.
      struct stat target {};
      if (recordFile || (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))) {
        walk.links[{self, entry}].push_back(here);
      }
    } else if (S_ISDIR(st.st_mode)) {
      const Identity id{st.st_dev, st.st_ino};
      const auto outer = std::find_if(walk.path.begin(), walk.path.end(), [&](const auto& p) { return p.first == id; });
      if (outer != walk.path.end()) {
        walk.inside.push_back({here.name, outer->second, SecondName::Why::ByteOrder, true});
        continue;
      }
      walk.folders[id].push_back(here);
      ok = WalkRecordFiles(path, here, id, walk, error) && ok;
    } else if (S_ISREG(st.st_mode) && recordFile) {
      walk.files[{st.st_dev, st.st_ino}][{self, entry}].push_back(here);
    } else if (S_ISREG(st.st_mode) && !LeftWithoutItsFile(path).empty()) {
      walk.partsLeft[{self, entry}].push_back(here);
    }
  }
  walk.path.pop_back();
  return ok;
}

// The name of each local register, and what the others are (see
// ListLocalRecordFiles), from what the walk found and the names of the
// server's files.
void ChooseNames(const Walk& walk, const std::vector<std::string>& onServer, LocalRecordFiles& files) {
  const std::set<std::string> held(onServer.begin(), onServer.end());
  // The names kept, with every name of a file held twice (no folder above
  // one is a second name as a whole); and of those, the ones the server holds.
  std::set<std::string> kept, keptHeld;
  std::vector<SecondName> fileSeconds;
  std::vector<std::pair<std::string, std::vector<std::vector<Reached>>>> apart;  // other entries, by the name kept
  for (const auto& [id, entries] : walk.files) {
    std::vector<Reached> all;
    for (const auto& [entry, names] : entries) all.insert(all.end(), names.begin(), names.end());
    std::vector<std::string> onIt;
    for (const Reached& r : all) {
      if (held.count(r.name) != 0) onIt.push_back(r.name);
    }
    if (onIt.size() > 1) {
      std::sort(onIt.begin(), onIt.end());
      for (const Reached& r : all) {
        HeldTwice twice{r.name, {}, onIt};
        for (const Reached& other : all) {
          if (other.name != r.name) twice.others.push_back(other.name);
        }
        std::sort(twice.others.begin(), twice.others.end());
        files.twice.push_back(std::move(twice));
        kept.insert(r.name);
        keptHeld.insert(r.name);
      }
      continue;
    }
    const Reached first = onIt.empty() ? FirstKept(all)
                                       : *std::find_if(all.begin(), all.end(),
                                                       [&](const Reached& r) { return r.name == onIt.front(); });
    files.names.push_back(first.name);
    kept.insert(first.name);
    if (!onIt.empty()) keptHeld.insert(first.name);
    std::vector<std::vector<Reached>> others;
    for (const auto& [entry, names] : entries) {
      const bool own = std::any_of(names.begin(), names.end(), [&](const Reached& r) { return r.name == first.name; });
      for (const Reached& r : names) {
        if (r.name == first.name) continue;
        fileSeconds.push_back({r.name, first.name, WhyKept(!onIt.empty(), first, r), false, !own});
      }
      if (!own) others.push_back(names);
    }
    if (!others.empty()) apart.emplace_back(first.name, std::move(others));
  }

  // A folder of several names: each name below which no file is kept is a
  // second name as a whole, of one below which files are kept.
  std::vector<SecondName> folders = walk.inside;
  for (const auto& [id, names] : walk.folders) {
    if (names.size() < 2) continue;
    std::vector<Reached> keeping, rest;
    for (const Reached& r : names) (AnyBelow(kept, r.name) ? keeping : rest).push_back(r);
    if (keeping.empty()) {
      keeping.push_back(FirstKept(rest));
      std::erase_if(rest, [&](const Reached& r) { return r.name == keeping.front().name; });
    }
    const Reached& first = FirstKept(keeping);
    const bool firstHeld = AnyBelow(keptHeld, first.name);
    for (const Reached& r : rest) folders.push_back({r.name, first.name, WhyKept(firstHeld, first, r), true});
  }
  // Nothing below a folder that is a second name is told apart.
  const auto byName = [](const SecondName& a, const SecondName& b) { return a.name < b.name; };
  std::sort(folders.begin(), folders.end(), byName);
  std::set<std::string> whole;
  const auto covered = [&](const std::string& name) {
    return std::any_of(whole.begin(), whole.end(), [&](const std::string& w) { return Below(name, w); });
  };
  for (const SecondName& folder : folders) {
    if (covered(folder.name)) continue;
    whole.insert(folder.name);
    files.seconds.push_back(folder);
  }
  for (const SecondName& second : fileSeconds) {
    if (!covered(second.name)) files.seconds.push_back(second);
  }
  // Of several names of one thing, the one told: not below a folder that is
  // a second name, then in the order a name is kept.
  const auto toldBy = [&](const std::vector<Reached>& names) {
    std::vector<Reached> open;
    for (const Reached& r : names) {
      if (!covered(r.name)) open.push_back(r);
    }
    return FirstKept(open.empty() ? names : open).name;
  };
  for (const auto& [entry, names] : walk.links) {
    if (std::any_of(names.begin(), names.end(), [&](const Reached& r) { return !covered(r.name); })) {
      files.links.push_back(toldBy(names));
    }
  }
  for (const auto& [entry, names] : walk.partsLeft) {
    if (std::any_of(names.begin(), names.end(), [&](const Reached& r) { return !covered(r.name); })) {
      files.partsLeft.push_back(toldBy(names));
    }
  }
  for (const auto& [name, others] : apart) {
    HardLinked linked{name, {}};
    for (const auto& names : others) linked.others.push_back(toldBy(names));
    std::sort(linked.others.begin(), linked.others.end());
    files.hardLinked.push_back(std::move(linked));
  }
  std::sort(files.names.begin(), files.names.end());
  std::sort(files.links.begin(), files.links.end());
  std::sort(files.partsLeft.begin(), files.partsLeft.end());
  std::sort(files.seconds.begin(), files.seconds.end(), byName);
  std::sort(files.hardLinked.begin(), files.hardLinked.end(),
            [](const HardLinked& a, const HardLinked& b) { return a.name < b.name; });
  std::sort(files.twice.begin(), files.twice.end(),
            [](const HeldTwice& a, const HeldTwice& b) { return a.name < b.name; });
}

}  // namespace

bool ListLocalRecordFiles(const std::string& root, const std::vector<std::string>& onServer, LocalRecordFiles& files,
                          std::string& error) {
  files = {};
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = root + ": not a folder";
    return false;
  }
  std::string base = root;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  Walk walk;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string drive = base + "/" + letter;
    if (::stat(drive.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    struct stat own {};
    const Reached at{std::string("/") + letter, ::lstat(drive.c_str(), &own) == 0 && S_ISLNK(own.st_mode)};
    const Identity id{st.st_dev, st.st_ino};
    walk.folders[id].push_back(at);
    if (!WalkRecordFiles(drive, at, id, walk, error)) return false;
  }
  ChooseNames(walk, onServer, files);
  return true;
}

bool ListLocalRecordFiles(const std::string& root, std::vector<std::string>& names, std::string& error) {
  names.clear();
  LocalRecordFiles files;
  if (!ListLocalRecordFiles(root, {}, files, error)) return false;
  names = std::move(files.names);
  return true;
}

bool ListServerRecordFiles(std::vector<std::string>& names, std::string& error) {
  if (!ServerSet(error)) return false;
  if (!server::ListFiles(names, error)) return false;
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace brq
