#pragma once
// What the program benchmarks need to run a program's register "over a
// network": the private record server (tests/support/recordserver.h; the
// test run's when it is up, else one of the benchmark's own, stopped at its
// end), a database of its own holding a copy of the local register, and a
// link that adds a set delay each way (tests/support/delaylink.h). The
// program's channel is moved onto it for a side and back afterwards.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "admin/recordcopy.h"
#include "engine/engine.h"
#include "sub/records.h"
#include "tests/support/delaylink.h"
#include "tests/support/recordserver.h"

namespace brq::bench {

// The register's name on the server, as the programs' logical path maps it.
inline constexpr const char* kServerRegister = "/D/BRQDAT/BRQ/BRQ-DATA.BTR";

class ServerOverLink {
 public:
  explicit ServerOverLink(std::chrono::microseconds delay)
      : link_(test::PrivateRecordServer::Get().SocketFolder(), delay) {}
  ~ServerOverLink() {
    SetRecordServer("");
    link_.Stop();
    if (!database_.empty()) test::PrivateRecordServer::Get().DropDatabase(database_);
  }
  ServerOverLink(const ServerOverLink&) = delete;
  ServerOverLink& operator=(const ServerOverLink&) = delete;

  // A fresh database with a copy of the local register `localFile`, and the
  // link to it. False with the reason.
  bool Start(const std::string& localFile, std::string& error) {
    auto& server = test::PrivateRecordServer::Get();
    database_ = server.CreateDatabase();
    SetRecordServer(server.Setting(database_));
    std::size_t copied = 0;
    const bool ok = CopyRecordFile({localFile, false}, {kServerRegister, true}, copied, error) && link_.Start(error);
    SetRecordServer("");
    return ok;
  }

  // Runs `work` with the program's `channel` holding the register on the
  // server over the link, then opens it on the local file again.
  void OnChannel(qint16 channel, const std::function<void()>& work) {
    CloseChannel(channel);
    SetRecordServer(link_.Setting(database_));
    Reopen(channel);
    work();
    CloseChannel(channel);
    SetRecordServer("");
    Reopen(channel);
  }

 private:
  static void Reopen(qint16 channel) {
    qint16 result = 0;
    OpenBusinessRegisterFile(channel, result);
    if (result != 0) {
      std::fprintf(stderr, "the register could not be opened again\n");
      std::exit(1);
    }
  }

  test::DelayLink link_;
  std::string database_;
};

}  // namespace brq::bench
