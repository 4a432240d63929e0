#pragma once
// A file's name on the record server, and the logical path that gives it:
// the one form a name has there (the programs' Open and the admin tool's
// work name a file alike), made from a logical path as the programs give
// it, from what the admin tool is given, and back. For engine/ and admin/
// only.
#include <optional>
#include <string>
#include <string_view>

namespace brq {

// The logical path (Windows-1252, "D:\BRQDAT\BRQ\BRQ-DATA.BTR") whose file
// has the name `name` on the server, or nothing when no logical path maps to
// it: a name that is not a drive letter and folders none of which is empty,
// "." or "..", or holds a control character, a "\", a blank at its end or a
// character Windows-1252 has not. Only such a name stays inside a drive root.
std::optional<std::string> LogicalPathOf(std::string_view name);

namespace server {

// A file's name on the server, its one form: the logical path as the
// programs' Open maps it, from the drive letter on, in UTF-8
// ("/D/DAT/BRQ/BRQ-DATA.BTR": drive letter upper-case, trailing blanks of
// each folder dropped). From a logical path as the programs give it
// (Windows-1252 bytes); nothing for a path Open refuses (11).
std::optional<std::string> NameOfLogical(std::string_view logical);
// From what the admin tool is given (UTF-8): a logical path
// ("D:\HDAT\ÅÄÖ.BTR") or a name in that form ("/D/HDAT/ÅÄÖ.BTR"), both
// naming the file the programs open. Nothing for a character Windows-1252
// has not, or a name no logical path gives (LogicalPathOf: "/D/../X.BTR",
// "/d/X.BTR").
std::optional<std::string> FileName(std::string_view pathOrName);

}  // namespace server

}  // namespace brq
