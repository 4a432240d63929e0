#pragma once
// A runtime folder of the test's own (XDG_RUNTIME_DIR, where the user's
// programs remember a record server that did not answer: engine.h), made
// with `perms` (the user's own, closed to others, unless told), set for this
// process while the object lives; the one before again afterwards, however
// the test ends.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

namespace brq::test {

class RuntimeFolder {
 public:
  explicit RuntimeFolder(std::filesystem::perms perms = std::filesystem::perms::owner_all) {
    std::string templ = (std::filesystem::temp_directory_path() / "brqruntime.XXXXXX").string();
    path_ = ::mkdtemp(templ.data());
    std::filesystem::permissions(path_, perms);
    if (const char* before = std::getenv("XDG_RUNTIME_DIR")) before_ = before;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~RuntimeFolder() {
    if (before_) {
      ::setenv("XDG_RUNTIME_DIR", before_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

  const std::string& path() const { return path_; }
  // The names of what the folder holds.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  std::string path_;
  std::optional<std::string> before_;
};

}  // namespace brq::test
