// A pair program run as a second process for the crash tests: it starts the
// window of the program named by its first argument on the demo tree of
// VENK_DRIVES, opens language 0 and the code of its second argument, types
// its third argument into the first value field (the days, or row 1) and its
// fourth into the second (the text, or row 2), presses "&OK" and, inside the
// write's transaction, after as many records written as its fifth argument
// says, writes the line "inside KEY" to its standard output and waits there
// until it is killed. Lines "failed ..." tell why it never got that far.
#include <QApplication>
#include <QTest>
#include <cstdio>

#include "platform/testdoubles.h"
#include "programs/families/pair/pairwindow.h"
#include "tests/pairs/pair_entry.h"

namespace {

int Fail(const char* why, const brq::TestSeams& seams) {
  std::printf("failed %s:", why);
  for (const brq::BoxSeen& box : seams.boxes.seen) std::printf(" %s", box.text.toUtf8().constData());
  std::printf("\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 6) return 2;
  brq::TestSeams seams;
  const QString program = QString::fromLatin1(argv[1]);
  const int stopAfter = QString::fromLatin1(argv[5]).toInt();
  const brq::PairSettings* settings = brq::FindPairProgram(program);
  if (!settings || stopAfter < 1) return 2;
  brq::test::PrepareProgramStart(program, QStringLiteral("BJÖR"));
  brq::PairWindow window(*settings);
  bool started = false;
  try {
    started = window.Load() && brq::test::Activate(&window);
  } catch (const brq::ProgramEnded&) {
  }
  if (!started) return Fail("start-up", seams);
  if (!brq::test::TypePairEntry(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4])))
    return Fail("to reach OK", seams);
  brq::test::StopInsideTransactionAfter(stopAfter);
  QTest::mouseClick(window.CmdKlar, Qt::LeftButton);
  return Fail("to stop: the write ended", seams);
}
