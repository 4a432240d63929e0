// A file's one name on the record server and the logical path that gives it
// (servername.h), made from what the programs and the admin tool give and
// back.
#include "engine/servername.h"

#include "platform/base/cp1252.h"
#include "platform/base/pathmap.h"

namespace brq {

std::optional<std::string> LogicalPathOf(std::string_view name) {
  if (name.size() < 4 || name[0] != '/' || name[1] < 'A' || name[1] > 'Z' || name[2] != '/' || name.back() == '/')
    return std::nullopt;
  std::string logical{name[1], ':'};
  for (char c : name.substr(2)) {
    if (c == '\\') return std::nullopt;
    logical += c == '/' ? '\\' : c;
  }
  std::string bytes;
  if (!Utf8ToCp1252(logical, bytes)) return std::nullopt;
  // What the programs' path gives must be the name itself: the mapping
  // refuses ".", ".." and control characters and drops trailing blanks.
  const auto mapped = server::NameOfLogical(bytes);
  if (!mapped || *mapped != name) return std::nullopt;
  return bytes;
}

namespace server {

std::optional<std::string> NameOfLogical(std::string_view logical) {
  auto name = MapLogicalPath(logical, "/");
  if (!name || name->back() == '/') return std::nullopt;
  return name;
}

std::optional<std::string> FileName(std::string_view given) {
  if (!given.empty() && given.front() == '/') {
    if (!LogicalPathOf(given)) return std::nullopt;
    return std::string(given);
  }
  std::string logical;
  if (!Utf8ToCp1252(given, logical)) return std::nullopt;
  return NameOfLogical(logical);
}

}  // namespace server

}  // namespace brq
