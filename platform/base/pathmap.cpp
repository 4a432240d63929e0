/*
 * Maps a drive-letter logical path onto a real path under the drive root, one backslash-separated
 * component at a time. Each component loses its trailing blanks and is converted from Windows-1252
 * to UTF-8. The one-argument overload reads the root from the environment on every call.
 */
#include "platform/base/pathmap.h"

#include <cstdlib>

#include "platform/base/cp1252.h"

namespace brq {

std::string DriveRoot() {
  const char* env = std::getenv("VENK_DRIVES");
  // An unset or empty variable gives "/", so the string is never empty when back() is read.
  std::string root = (env && *env) ? env : "/";
  if (root.back() != '/') root += '/';
  return root;
}

std::optional<std::string> MapLogicalPath(std::string_view logical) {
  return MapLogicalPath(logical, DriveRoot());
}

std::optional<std::string> MapLogicalPath(std::string_view logical, const std::string& driveRoot) {
  if (logical.size() < 3 || logical[1] != ':' || logical[2] != '\\') return std::nullopt;
  char letter = logical[0];
  // Lower-case letters fold to upper, so "d:\" and "D:\" name the same directory.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return std::nullopt;

  std::string real = driveRoot;
  if (real.empty() || real.back() != '/') real += '/';
  real += letter;

  std::string_view rest = logical.substr(3);
  size_t pos = 0;
  while (true) {
    size_t next = rest.find('\\', pos);
    std::string_view comp = rest.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
    while (!comp.empty() && comp.back() == ' ') comp.remove_suffix(1);
    const bool last = next == std::string_view::npos;
    // A component of blanks only is empty once trimmed; e.g. with root "/srv", "d:\BRQDAT \" gives
    // "/srv/D/BRQDAT/".
    if (comp.empty()) {
      if (last) {  // a folder path ends in "\"
        real += '/';
        return real;
      }
      return std::nullopt;
    }
    if (comp == "." || comp == "..") return std::nullopt;
    for (unsigned char c : comp) {
      if (c == '/' || c < 0x20 || c == 0x7F) return std::nullopt;
    }
    real += '/';
    real += Cp1252ToUtf8(comp);
    if (last) return real;
    pos = next + 1;
  }
}

}  // namespace brq
