// A user at a program of the module, for the end-to-end test: installed in a
// demo tree under the names of the programs it stands for (BRQMENYN.EXE,
// BRQS0200.EXE, BRQV0700.EXE, BRQT0200.EXE, BRQU0100.EXE, BRQF0100.EXE, ...), it
// runs that program's real window and, once the start-up is done, does what its
// line of the script says, as a user would.
//   BRQ_DRIVE_DIR (real folder): SCRIPT, one line per program start:
//     "<PROGRAM> <step> [<step> ...]"; the first line is taken and removed.
//     A step is a control's name (a click on it), "=TEXT" (TEXT typed into
//     the control with the focus), "@KEY" (Return, Tab, Down or Up pressed
//     there), "~NAME" (the click once the control is enabled, the events
//     going on meanwhile) or "?NAME" (what the control shows written down).
//     Beside it the driver keeps <n>-<PROGRAM>.LINK, the link file it was
//     handed, <n>-<PROGRAM>.SEEN, what "?" steps wrote down (one line per
//     text, list line or item), and BOXES, the text of every box shown (each
//     answered with its last button).
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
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
#include "programs/families/print/printwindow.h"
#include "programs/families/query/querywindow.h"
#include "programs/families/register/registerwindow.h"
#include "programs/families/runnumber/runnumberwindow.h"
#include "programs/families/textpage/textpagewindow.h"
#include "sub/linkarea.h"
#include "template/programapp.h"
#include "tests/register/register_support.h"
#include "tests/support/hangbound.h"
#include "tests/support/loggingboxes.h"

namespace {

// The lines a control shows: a list's lines, a combo box's items, a field's
// or a label's text.
QStringList Shown(QWidget* control) {
  QStringList lines;
  if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
    const QAbstractItemModel* model = view->model();
    for (int row = 0; model && row < model->rowCount(); ++row) lines << model->index(row, 0).data().toString();
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    for (int i = 0; i < combo->count(); ++i) lines << combo->itemText(i);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    lines << edit->text();
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    lines << label->text();
  }
  return lines;
}

Qt::Key KeyNamed(const QString& name) {
  if (name == QLatin1String("Return")) return Qt::Key_Return;
  if (name == QLatin1String("Tab")) return Qt::Key_Tab;
  if (name == QLatin1String("Down")) return Qt::Key_Down;
  if (name == QLatin1String("Up")) return Qt::Key_Up;
  return Qt::Key_unknown;
}

}  // namespace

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
  // Each family's window, loaded as its program's main loads it.
  const auto open = [&window](auto made) {
    made->Load();
    window = std::move(made);
  };
  if (program == QLatin1String("BRQMENYN"))
    open(std::make_unique<brq::MenuWindow>());
  else if (const brq::FixedTableSettings* fixed = brq::FindFixedTable(program))
    open(std::make_unique<brq::FixedTableWindow>(*fixed));
  else if (const brq::RegisterSettings* reg = brq::FindRegisterProgram(program))
    open(std::make_unique<brq::RegisterWindow>(*reg));
  else if (const brq::PairSettings* pair = brq::FindPairProgram(program))
    open(std::make_unique<brq::PairWindow>(*pair));
  else if (const brq::RunNumberSettings* runs = brq::FindRunNumberProgram(program))
    open(std::make_unique<brq::RunNumberWindow>(*runs));
  else if (program == QLatin1String("BRQV0100"))
    open(std::make_unique<brq::CurrencyWindow>());
  else if (const brq::TextPageSettings* page = brq::FindTextPageProgram(program))
    open(std::make_unique<brq::TextPageWindow>(*page));
  else if (program == QLatin1String("BRQU0100"))
    open(std::make_unique<brq::PrintWindow>());
  else if (program == QLatin1String("BRQF0100"))
    open(std::make_unique<brq::QueryWindow>());
  else
    return 3;
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window.get(), brq::test::kHangBoundMs)) return 4;
  QFile seen(dir + QStringLiteral("/%1-%2.SEEN").arg(n).arg(program));
  for (const QString& step : clicks) {
    const QChar kind = step.at(0);
    QWidget* focus = QApplication::focusWidget();
    if (kind == QLatin1Char('=') || kind == QLatin1Char('@')) {
      if (!focus) return 5;
      if (kind == QLatin1Char('='))
        brq::test::TypeIntoFocus(step.mid(1));
      else if (const Qt::Key key = KeyNamed(step.mid(1)); key != Qt::Key_unknown)
        brq::test::PressIntoFocus(key);
      else
        return 5;
      continue;
    }
    const bool named = kind == QLatin1Char('~') || kind == QLatin1Char('?');
    auto* control = window->findChild<QWidget*>(named ? step.mid(1) : step);
    if (!control) return 5;
    if (kind == QLatin1Char('?')) {
      if (!seen.isOpen() && !seen.open(QIODevice::WriteOnly | QIODevice::Append)) return 5;
      for (const QString& line : Shown(control)) seen.write((line + QLatin1Char('\n')).toUtf8());
      seen.flush();
      continue;
    }
    if (kind == QLatin1Char('~') && !QTest::qWaitFor([control] { return control->isEnabled(); }, brq::test::kHangBoundMs)) return 6;
    QTest::mouseClick(control, Qt::LeftButton);
  }
  seen.close();
  return app.exec();
}
