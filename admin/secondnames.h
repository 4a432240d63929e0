#pragma once
// A local register found under more than one name, as copy-all and
// remove-copied tell it: a second name of a folder or file and the name
// kept (SecondName), and a file the server holds under two or more of its
// names (HeldTwice). Text only: the drive walk (ListLocalRecordFiles) finds
// them. Called by admin/copyall.cpp and admin/removecopied.cpp.
#include <string>

#include "admin/drivewalk.h"

namespace brq::commands {

// A second name of a local register, as copy-all and remove-copied tell
// it: "the same folder as ROOT/D" ("the same file as ROOT/D/X.BTR (a hard
// link)"), and the name kept with why: "/D (not a link)".
std::string SameAs(const std::string& root, const brq::SecondName& second);
std::string KeptUnder(const brq::SecondName& second);
// What the user does about a second name: a hard link's is taken away (the
// file stays under the other); for another, `otherwise`.
const char* WhatToDo(const brq::SecondName& second, const char* otherwise);

// Why no name of a local file that the server holds under two or more is
// copied or removed: the server's files are registers the programs write
// apart, and only the administrator can tell which records to keep.
std::string HeldUnderTwo(const std::string& root, const brq::HeldTwice& twice);

}  // namespace brq::commands
