#pragma once
// A private PostgreSQL record server for tests (tools/record-server): its
// data and Unix socket in a temporary folder, no TCP, run as the system user
// "postgres" when the tests run as root. Under ctest one server serves the
// whole run (the fixture started by tests/support/CMakeLists.txt); a test
// program run on its own starts its own, stopped when the program ends,
// however it ends (a guard process stops it when the program's pipe to it
// closes). Each test works in a database of its own.
#include <string>

namespace brq::test {

class PrivateRecordServer {
 public:
  // The server of this test process, started on first use. Fails the
  // process (with the reason) when none can be started.
  static PrivateRecordServer& Get();

  // The setting (BRQ_RECORD_SERVER) that reaches database `database`.
  std::string Setting(const std::string& database) const;
  // The folder of its Unix socket (for a link to it: tests/support/delaylink.h).
  const std::string& SocketFolder() const { return folder_; }
  // A fresh, empty database; its name.
  std::string CreateDatabase();
  // Drops it, ending any session still in it.
  void DropDatabase(const std::string& name);
  // Runs SQL as the server's superuser in `database`; "" or the error.
  std::string Exec(const std::string& database, const std::string& sql);

  ~PrivateRecordServer();
  PrivateRecordServer(const PrivateRecordServer&) = delete;
  PrivateRecordServer& operator=(const PrivateRecordServer&) = delete;

 private:
  PrivateRecordServer() = default;
  std::string folder_;
  int guard_ = -1;       // our end of the pipe to the guard process (own server only)
  int guardPid_ = -1;
  int databases_ = 0;
};

}  // namespace brq::test
