#pragma once
// A record server that accepts every connection and never answers, for a
// program's wait in this process: a silent link (delaylink.h) set as the
// record server, a runtime folder of the test's own for the remembered
// failure (runtimefolder.h), and the connect bound on the test's clock
// (TheClock, which a test's FakeClock moves at every reading); all as before
// again afterwards. The test links brq_delay_link and the runtime (sub/).
#include <QByteArray>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/btrcall.h"
#include "engine/engine.h"
#include "platform/seams.h"
#include "sub/states.h"
#include "tests/support/delaylink.h"
#include "tests/support/runtimefolder.h"

namespace brq::test {

class SilentRecordServer {
 public:
  SilentRecordServer() {
    std::string error;
    started_ = link_.Start(error);
    link_.SetSilent(true);
    SetRecordServer(link_.Setting("brq"));
    SetServerWaitClock([] { return TheClock().SteadyMs(); });
  }
  ~SilentRecordServer() {
    SetServerWaitClock(nullptr);
    SetRecordServer("");
    link_.Stop();
  }
  SilentRecordServer(const SilentRecordServer&) = delete;
  SilentRecordServer& operator=(const SilentRecordServer&) = delete;

  bool started() const { return started_; }
  // An Open of a file on the server, as the record layer makes it: a record
  // call that waits for it.
  static int Open() {
    std::array<std::uint8_t, 128> block{};
    QByteArray name = QByteArrayLiteral("D:\\DAT\\X.BTR").leftJustified(255, ' ');
    std::uint32_t length = 0;
    return BTRCALL(BtrOp::Open, block.data(), nullptr, &length, name.data(), 255, 0);
  }
  // Whether the failure is remembered (the runtime folder holds a file).
  bool Remembered() const { return !runtime_.Names().empty(); }

 private:
  RuntimeFolder runtime_;
  DelayLink link_{"/nonexistent", std::chrono::microseconds(0)};
  bool started_ = false;
};

}  // namespace brq::test
