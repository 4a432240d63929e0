#pragma once
// What brqadmin's commands (admin/commands.h) and its main share: the
// usage and a failure as the tool ends with them, the line it says while it
// waits for another brqadmin, a count in words, the name of a file on the
// record server (server:NAME), and the mask of what it writes from there.
// Called by main and every command's file; calls none of them.
#include <cstddef>
#include <string>
#include <string_view>

namespace brq::commands {

// The usage on stderr; the exit code 2.
int Usage();

// "brqadmin: MESSAGE" on stderr; the exit code 1.
int Fail(const std::string& message);

// Said once where the work waits for another brqadmin at work on the
// record server (ServerWorkHeld): who, and for how long at most.
void SayWaiting(const std::string& line);

// A count with its noun: "1 record", "2 records".
std::string Counted(std::size_t n, const char* one, const char* many);

// "server:NAME" names a file on the record server; anything else a local file.
inline constexpr std::string_view kServer = "server:";

// The registers of the record server are for the eyes of whoever copies
// them to the disk only, as a dump made under umask 077: the files written
// (and their lock files) and the folders made.
void ForTheOwnerOnly();

}  // namespace brq::commands
