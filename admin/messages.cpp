// The admin tool's words for what its messages name (messages.h): text made
// printable on one line, names listed, a key quoted, a user's name, an
// engine status in words.
#include "admin/messages.h"

#include <pwd.h>

#include <cstdio>

#include "engine/engine.h"
#include "platform/base/cp1252.h"

namespace brq {

std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return out;
}

std::string QuotedKey(std::string_view key) {
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  return "'" + Printable(Cp1252ToUtf8(key)) + "'";
}

std::string DuplicateKeyMet(const std::string& name, std::string_view key) {
  return name + ": the key " + QuotedKey(key) + " comes twice, and the file takes no duplicate keys";
}

std::string UserName(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
  return "uid " + std::to_string(uid);
}

std::string StatusText(int status) {
  switch (status) {
    case BtrStatus::FileNotFound: return "no such file";
    case BtrStatus::NotARecordFile: return "not a record file";
    case BtrStatus::PermissionError: return "permission denied";
    case BtrStatus::FileLocked: return "the file is busy";
    case BtrStatus::DiskFull: return "disk full";
    default: return "status " + std::to_string(status);
  }
}

}  // namespace brq
