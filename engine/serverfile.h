#pragma once
// Inside the engine: recordfile.h's whole-file work on the record server.
// `path` is the file's name on the server or its logical path (see
// server::FileName). Not for use outside engine/.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/recordfile.h"

namespace brq::server {

bool CreateFile(const std::string& path, std::uint16_t recordLength, std::uint16_t keyLength, bool duplicates,
                std::string& error);
bool ReadFileInfo(const std::string& path, RecordFileInfo& info, std::string& error);
bool ForEach(const std::string& path, const std::function<void(std::string_view record)>& visit, std::string& error,
             RecordOrder order);
bool Remove(const std::string& path, std::string& error);
bool Verify(const std::string& path, std::vector<std::string>& problems, std::string& error);
// The names of every file in the catalog (none when it holds no catalog yet).
bool ListFiles(std::vector<std::string>& names, std::string& error);
bool ListLocks(const std::string& path, std::vector<HeldLock>& locks, std::string& error);

}  // namespace brq::server
