// A user at BRQV0101, for the test of its start by the currency program:
// installed in a demo tree as BRQV0101.EXE, it runs the real window and, once
// the start-up is done, does what BRQ_DRIVE_DIR/SCRIPT says, one step a line:
//   "click <control>"          a click on the control
//   "type <control> <text>"    a click into the control, then the text typed
// Beside the script it keeps LINK, the link file it was handed, and BOXES,
// the text of every box shown (each answered with its last button).
#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/testdoubles.h"
#include "platform/textio.h"
#include "programs/families/basecurrency/basecurrencywindow.h"
#include "template/programapp.h"
#include "tests/support/hangbound.h"
#include "tests/support/loggingboxes.h"

int main(int argc, char** argv) {
  brq::ProgramApplication app(argc, argv);
  const QString dir = qEnvironmentVariable("BRQ_DRIVE_DIR");
  brq::test::LoggingBoxes boxes(dir + QStringLiteral("/BOXES"));
  brq::SetBoxAnswerer(&boxes);

  QFile script(dir + QStringLiteral("/SCRIPT"));
  if (!script.open(QIODevice::ReadOnly)) return 3;
  const QStringList steps = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QFile::copy(brq::RealPath(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT")).value_or(QString()),
              dir + QStringLiteral("/LINK"));

  brq::BaseCurrencyWindow window;
  if (!window.Load()) return 4;
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window, brq::test::kHangBoundMs)) return 4;
  for (const QString& step : steps) {
    const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2) return 5;
    auto* control = window.findChild<QWidget*>(words.at(1));
    if (!control) return 5;
    QTest::mouseClick(control, Qt::LeftButton);
    if (words.at(0) == QLatin1String("type") && words.size() == 3) QTest::keyClicks(control, words.at(2));
  }
  return app.exec();
}
