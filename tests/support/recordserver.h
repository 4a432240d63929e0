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

  // The setting (BRQ_RECORD_SERVER) that reaches database `database`, and
  // one that reaches it over the server's socket (the same but for a server
  // on TCP).
  std::string Setting(const std::string& database) const;
  // The folder of its Unix socket (for a link to it: tests/support/delaylink.h).
  const std::string& SocketFolder() const { return folder_; }
  std::string SocketSetting(const std::string& database) const;
  // A fresh, empty database; its name.
  std::string CreateDatabase();
  // Drops it, ending any session still in it.
  void DropDatabase(const std::string& name);
  // Runs SQL as the server's superuser in `database`; "" or the error.
  std::string Exec(const std::string& database, const std::string& sql);

  ~PrivateRecordServer();
  PrivateRecordServer(const PrivateRecordServer&) = delete;
  PrivateRecordServer& operator=(const PrivateRecordServer&) = delete;

 protected:
  PrivateRecordServer() = default;
  // Starts a fresh server in a new temporary folder, guarded; `port`: also
  // on TCP at 127.0.0.1 (0: no TCP). False when it cannot be started.
  bool StartOwn(int port);

  std::string folder_;
  int port_ = 0;

 private:
  int guard_ = -1;       // our end of the pipe to the guard process (own server only)
  int guardPid_ = -1;
  int databases_ = 0;
};

// A server of one test's own, for a test that stops it under the engine or
// reaches it over TCP: started fresh, on TCP at 127.0.0.1 with a password
// from its password file (or over its socket only, as the run's server,
// where every role of the test's own connects without a password), and
// gone when the object goes (or the test process, however it ends).
class OwnRecordServer : public PrivateRecordServer {
 public:
  enum class Reach { Tcp, SocketOnly };
  explicit OwnRecordServer(Reach reach = Reach::Tcp);
  // Setting reaches it over TCP (with Reach::Tcp).
  int port() const { return port_; }
  // Stops it, keeping its data (`immediate`: as a crash would), and starts
  // it again on its data; false when the script fails.
  bool Halt(bool immediate);
  bool Resume();
};

}  // namespace brq::test
