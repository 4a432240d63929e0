// The module menu run as a second process for the sign-off crash test: it
// starts the menu's window for BJÖR on the demo tree of VENK_DRIVES (today
// 2022-10-17 09:30), presses "ST&ÄNG" and, once as many record writes as its
// argument says have been done (a write: insert, update or delete answered 0
// by the engine), writes the line "after N" to its standard output and waits
// there until it is killed. A line "ended after N" tells that the sign-off
// ended with fewer writes; "failed ..." that it never got that far.
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <unistd.h>

#include "engine/btrcall.h"
#include "engine/engine.h"
#include "platform/testdoubles.h"
#include "programs/families/menu/menuwindow.h"
#include "sub/records.h"
#include "tests/register/register_support.h"

namespace {

int stopAfter = 0;
int writes = 0;

std::int16_t CountingEntry(std::uint16_t operation, void* positionBlock, void* dataBuffer, std::uint32_t* dataLength,
                           void* keyBuffer, std::uint8_t keyLength, std::int8_t keyNumber) {
  const std::int16_t status =
      BTRCALL(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
  const std::uint16_t op = operation % 200;
  if (status == 0 && (op == brq::BtrOp::Insert || op == brq::BtrOp::Update || op == brq::BtrOp::Delete) &&
      ++writes == stopAfter) {
    std::printf("after %d\n", writes);
    std::fflush(stdout);
    for (;;) ::pause();
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2 || (stopAfter = std::atoi(argv[1])) < 1) return 2;
  brq::TestSeams seams;
  seams.clock.Set(QDateTime(QDate(2022, 10, 17), QTime(9, 30, 0)));
  brq::test::PrepareProgramStart(QStringLiteral("BRQMENYN"), QStringLiteral("BJÖR"));
  brq::MenuWindow window;
  if (!window.Load() || !brq::test::Activate(&window)) {
    std::printf("failed start-up\n");
    return 1;
  }
  brq::SetEngineEntryPoint(&CountingEntry);
  try {
    QTest::mouseClick(window.CmdExit, Qt::LeftButton);
  } catch (const brq::ProgramEnded&) {
  }
  std::printf("ended after %d\n", writes);
  return 1;
}
