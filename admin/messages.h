#pragma once
// The admin tool's words for what its messages name: text on one line, names
// listed as a person lists them, a key, a user, an engine status. Used by
// every part of admin/ and by brqadmin's commands, so that a thing is named
// alike wherever a message names it; nothing here reads a record file or
// the server.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace brq {

// Text as it goes into a one-line message: control characters shown as
// \xHH. A key (Windows-1252 bytes) as a message shows it: as UTF-8 text
// in quotes, its trailing blanks dropped.
std::string Printable(std::string_view text);
// Names as a person lists them: "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& names);
std::string QuotedKey(std::string_view key);
// Why a copy of the file `name` failed where a key came a second time into
// a file without duplicate keys.
std::string DuplicateKeyMet(const std::string& name, std::string_view key);
// A user as a message names them: their name, or "uid N" where the system
// has none.
std::string UserName(uid_t uid);
// What a message says for an engine status (engine.h) that whole-file work
// met opening a local file: "no such file", ..., else "status N".
std::string StatusText(int status);

}  // namespace brq
