#pragma once
// brqadmin's commands, as main (admin/brqadmin.cpp) hands them the
// arguments after the command's name: each does its work, says what it did
// on stdout and what it could not do on stderr ("brqadmin: ..."), and
// returns the exit code (0; 1 where it failed or found something; 2, with
// the usage, for arguments it cannot take). The usage (admin/commandsupport.h)
// says what each one does. Only the tool runs them.
#include <string>
#include <string_view>
#include <vector>

namespace brq::commands {

// One record file, a local one or one on the record server
// (admin/filecommands.cpp). `args` of create: FILE and its options.
int Create(const std::vector<std::string_view>& args);
int Import(const std::string& path, bool utf8);
int Export(const std::string& path, bool utf8);
int Stat(const std::string& path);
int Verify(const std::string& path);
int Backup(const std::string& path, const std::string& copy);
int Locks(const std::string& path);
int Copy(std::string_view from, std::string_view to);

// Every record file of an installation (admin/copyall.cpp,
// admin/removecopied.cpp). `args` of copy-all: everything after its name.
int CopyAll(std::vector<std::string_view> args);
int RemoveCopied(std::string root);

// The record server's database as a whole (admin/servercommands.cpp).
int Form();
int Upgrade();
int Restore(const std::string& dump);

}  // namespace brq::commands
