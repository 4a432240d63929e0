// A text page program as a real process for the chain tests: installed in a
// demo tree under the names of the page programs, it runs the page window of
// the name it was started under with the production seams (link record,
// program start, end of process), only its boxes answered by their last
// button. Once started it takes the first line of the press script (the file
// BRQ_PAGE_SCRIPT names: one button name a line, CmdNext, CmdExit or
// CmdMeny), writes "NAME BUTTON" to the trace (BRQ_PAGE_TRACE) and clicks
// that button, which hands over to the next program and ends this one.
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include "platform/seams.h"
#include "platform/testdoubles.h"
#include "programs/families/textpage/textpagewindow.h"
#include "sub/globals.h"
#include "template/programapp.h"
#include "tests/support/hangbound.h"

namespace {

void Trace(const QString& line) {
  QFile f(qEnvironmentVariable("BRQ_PAGE_TRACE"));
  if (f.open(QIODevice::Append)) f.write(line.toUtf8() + '\n');
}

QString TakeScriptLine() {
  QFile f(qEnvironmentVariable("BRQ_PAGE_SCRIPT"));
  if (!f.open(QIODevice::ReadWrite)) return QString();
  QList<QByteArray> lines = f.readAll().split('\n');
  while (!lines.isEmpty() && lines.first().trimmed().isEmpty()) lines.removeFirst();
  if (lines.isEmpty()) return QString();
  const QString first = QString::fromUtf8(lines.takeFirst()).trimmed();
  f.resize(0);
  f.seek(0);
  f.write(lines.join('\n'));
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  brq::ProgramApplication app(argc, argv);
  brq::ScriptedBoxes boxes;
  brq::SetBoxAnswerer(&boxes);
  const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toUpper();
  const brq::TextPageSettings* settings = brq::FindTextPageProgram(name);
  if (!settings) return 2;
  brq::TextPageWindow window(*settings);
  if (!window.Load()) {
    Trace(name + QStringLiteral(" failed"));
    return 1;
  }
  window.activateWindow();
  (void)QTest::qWaitForWindowActive(&window, brq::test::kHangBoundMs);
  const QString button = TakeScriptLine();
  Trace(name + QLatin1Char(' ') + button + QLatin1Char(' ') + QString::number(boxes.seen.size()));
  auto* b = window.findChild<QPushButton*>(button);
  if (!b || !b->isEnabled()) {
    Trace(name + QStringLiteral(" cannot press ") + button);
    return 1;
  }
  QTest::mouseClick(b, Qt::LeftButton);
  Trace(name + QStringLiteral(" still running"));
  return 1;
}
