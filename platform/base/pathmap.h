#pragma once
// Logical paths as the system builds them ("D:\BRQDAT \BRQ\BRQ-DATA.BTR") are
// what every message shows. This is the one place that turns such a path into
// a real Linux path: drive letter X becomes the directory X under the drive
// root named by VENK_DRIVES, "\" separates components and trailing blanks of
// each component are dropped. Qt-free: the record engine uses it too.
#include <optional>
#include <string>
#include <string_view>

namespace brq {

// The drive root: $VENK_DRIVES, or "/" when it is not set.
std::string DriveRoot();

// `logical` holds Windows-1252 bytes. Returns the real path (UTF-8), or
// nothing when the path cannot be resolved: no "X:\" drive prefix, or a
// component that is empty, ".", ".." or holds "/" or a control character.
// A trailing "\" (a folder) is allowed; the result then ends in "/".
std::optional<std::string> MapLogicalPath(std::string_view logical);
std::optional<std::string> MapLogicalPath(std::string_view logical, const std::string& driveRoot);

}  // namespace brq
