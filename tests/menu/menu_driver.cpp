// A user at a program of the module, for the end-to-end test: installed in a
// demo tree under the names of the programs it stands for (BRQMENYN.EXE,
// BRQS0200.EXE, BRQV0700.EXE, ...), it runs that program's real window and, once
// the start-up is done, clicks the controls its line of the script names, as
// a user would.
//   BRQ_DRIVE_DIR (real folder): SCRIPT, one line per program start:
//     "<PROGRAM> <control> [<control> ...]"; the first line is taken and
//     removed. Beside it the driver keeps <n>-<PROGRAM>.LINK, the link file it
//     was handed, and BOXES, the text of every box shown (each answered with
//     its last button).
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "platform/launch.h"
#include "platform/testdoubles.h"
#include "platform/textio.h"
#include "programs/families/currency/currencywindow.h"
#include "programs/families/fixedtable/fixedtablewindow.h"
#include "programs/families/menu/menuwindow.h"
#include "programs/families/pair/pairwindow.h"
#include "programs/families/register/registerwindow.h"
#include "programs/families/runnumber/runnumberwindow.h"
#include "sub/linkarea.h"
#include "template/programapp.h"
#include "tests/support/loggingboxes.h"

int main(int argc, char** argv) {
  brq::ProgramApplication app(argc, argv);
  const QString program = brq::ProgramNameFromPath(QString::fromLocal8Bit(argv[0])).trimmed();
  const QString dir = qEnvironmentVariable("BRQ_DRIVE_DIR");
  brq::test::LoggingBoxes boxes(dir + QStringLiteral("/BOXES"));
  brq::SetBoxAnswerer(&boxes);

  QFile script(dir + QStringLiteral("/SCRIPT"));
  if (!script.open(QIODevice::ReadOnly)) return 3;
  QStringList lines = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  script.close();
  if (lines.isEmpty()) return 3;
  QStringList clicks = lines.takeFirst().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (clicks.takeFirst() != program) return 3;
  if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 3;
  script.write(lines.join(QLatin1Char('\n')).toUtf8());
  script.close();

  const int n = QDir(dir).entryList({QStringLiteral("*.LINK")}, QDir::Files).size() + 1;
  QFile::copy(brq::RealPath(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT")).value_or(QString()),
              dir + QStringLiteral("/%1-%2.LINK").arg(n).arg(program));

  std::unique_ptr<brq::MasterWindow> window;
  if (program == QLatin1String("BRQMENYN")) {
    auto menu = std::make_unique<brq::MenuWindow>();
    menu->Load();
    window = std::move(menu);
  } else if (const brq::FixedTableSettings* fixed = brq::FindFixedTable(program)) {
    auto table = std::make_unique<brq::FixedTableWindow>(*fixed);
    table->Load();
    window = std::move(table);
  } else {
    std::unique_ptr<brq::RecordEditWindow> edit;
    if (const brq::RegisterSettings* reg = brq::FindRegisterProgram(program))
      edit = std::make_unique<brq::RegisterWindow>(*reg);
    else if (const brq::PairSettings* pair = brq::FindPairProgram(program))
      edit = std::make_unique<brq::PairWindow>(*pair);
    else if (const brq::RunNumberSettings* runs = brq::FindRunNumberProgram(program))
      edit = std::make_unique<brq::RunNumberWindow>(*runs);
    else if (program == QLatin1String("BRQV0100"))
      edit = std::make_unique<brq::CurrencyWindow>();
    else
      return 3;
    edit->Load();
    window = std::move(edit);
  }
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window.get())) return 4;
  for (const QString& name : clicks) {
    auto* control = window->findChild<QWidget*>(name);
    if (!control) return 5;
    QTest::mouseClick(control, Qt::LeftButton);
  }
  return app.exec();
}
