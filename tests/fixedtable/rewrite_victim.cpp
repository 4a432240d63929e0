// A fixed-table program run as a second process for the failure tests: it
// starts the window of the program named by its first argument on the demo
// tree of VENK_DRIVES, presses "&OK" and, inside the rewrite's transaction,
// after as many records deleted or inserted as its second argument says,
// writes the line "inside KEY" (the last key touched) to its standard output
// and waits there until it is killed. Lines "failed ..." tell why it never
// got that far; boxes are answered by their last button.
#include <QApplication>
#include <QTest>
#include <cstdio>

#include "platform/testdoubles.h"
#include "programs/families/fixedtable/fixedtablerewrite.h"
#include "programs/families/fixedtable/fixedtablewindow.h"
#include "tests/register/register_support.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 3) return 2;
  brq::TestSeams seams;
  const QString program = QString::fromLatin1(argv[1]);
  const int stopAfter = QString::fromLatin1(argv[2]).toInt();
  const brq::FixedTableSettings* settings = brq::FindFixedTable(program);
  if (!settings || stopAfter < 1) return 2;
  brq::test::PrepareProgramStart(program, QStringLiteral("BJÖR"));
  brq::FixedTableWindow window(*settings);
  bool started = false;
  try {
    started = window.Load() && brq::test::Activate(&window);
  } catch (const brq::ProgramEnded&) {
  }
  if (!started) {
    std::printf("failed start-up:");
    for (const brq::BoxSeen& box : seams.boxes.seen) std::printf(" %s", box.text.toUtf8().constData());
    std::printf("\n");
    return 1;
  }
  if (!window.CmdKlar->isEnabled()) {
    std::printf("failed: OK is not enabled\n");
    return 1;
  }
  brq::test::StopInsideTransactionAfter(stopAfter);
  QTest::mouseClick(window.CmdKlar, Qt::LeftButton);
  std::printf("failed: the rewrite ended (%s)\n", brq::MessageText.toUtf8().constData());
  return 1;
}
