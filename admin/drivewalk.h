#pragma once
// The record files of an installation, each register under one name, the
// same on every run: the local ones found by a walk of the drive folders
// (ListLocalRecordFiles), with the names it does not keep and why (second
// names, hard links, links not followed, parts left without their file),
// and the ones the record server's catalog holds (ListServerRecordFiles).
// For brqadmin's copy-all and remove-copied and the tests. Each returns
// true, or false with a one-line reason in `error`.
#include <string>
#include <vector>

namespace brq {

// The record files of an installation, by their names on the server (the
// path from the drive letter on: "/D/BRQDAT/BRQ/BRQ-DATA.BTR"), sorted.
// Locally: every *.BTR file under the drive folders (A to Z) of the drive
// root `root` (the folder VENK_DRIVES names). A symbolic link is followed
// at `root` and at a drive folder, never below them, where the removal of
// the local files after a copy does not follow one either: `links` gets the
// names of the links below the drive folders that may hide record files
// (one to a folder, or named *.BTR, dangling too), each once, sorted; none
// of them is in `names`. A file reached by more than one name (a drive
// folder linked to another, or into one; a hard link) is one local
// register, in `names` under one name, the same on every run: the one the
// server holds (`onServer`: the names of the server's files); where it holds
// none, one reached through no symbolic link (by a drive folder that is a
// real folder); of those (or, where there are none, of all) the first in
// byte order. Each other name is in `seconds`, with the name kept and why
// (and whether it is a hard link, another directory entry of the file):
// a folder of another name none of whose files is kept under it (a drive
// folder that leads where another does) as one, else each file's by
// itself. A file whose name kept has other directory entries (hard links)
// is in `hardLinked`: removed under that name, its records would stay under
// the others. Where the server holds two or more names of a file, none of
// them is in `names`, and each is in `twice`. `partsLeft` gets the parts of
// record files left without them (X.BTR-wal, X.BTR-shm, X.BTR.lck beside no
// X.BTR), and what a brqadmin left of a file it was making, with its parts
// (X.BTR.unfinished-..., NewRecordFile), plain files only:
// LeftWithoutItsFile; each once, sorted. On the
// record server (RecordServer(), which must be set): every file its catalog
// holds. Names are listed as found, whether or not a logical path gives them
// (see LogicalPathOf).
struct SecondName {
  // Why `first` is the name kept: the server holds it; it is reached
  // through no symbolic link, and `name` through one; it comes first in
  // byte order.
  enum class Why { OnServer, NotALink, ByteOrder };
  std::string name;   // "/E", or "/E/DAT/X.BTR"
  std::string first;  // "/D"
  Why why = Why::ByteOrder;
  bool folder = false;
  bool hardLink = false;  // a file's other directory entry, not the same one reached through another folder
};
struct HardLinked {
  std::string name;                 // the name kept
  std::vector<std::string> others;  // a name of each other directory entry
};
struct HeldTwice {
  std::string name;                 // a name of the file
  std::vector<std::string> others;  // its other names
  std::vector<std::string> held;    // the names of it the server holds
};
struct LocalRecordFiles {
  std::vector<std::string> names, links;
  std::vector<SecondName> seconds;
  std::vector<HardLinked> hardLinked;
  std::vector<HeldTwice> twice;
  std::vector<std::string> partsLeft;
};
bool ListLocalRecordFiles(const std::string& root, const std::vector<std::string>& onServer, LocalRecordFiles& files,
                          std::string& error);
// The names alone, as a server that holds none of them would have them.
bool ListLocalRecordFiles(const std::string& root, std::vector<std::string>& names, std::string& error);
bool ListServerRecordFiles(std::vector<std::string>& names, std::string& error);

}  // namespace brq
