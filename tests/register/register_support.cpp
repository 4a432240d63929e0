#include "tests/register/register_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QDir>
#include <QTest>
#include <cstdio>
#include <unistd.h>

#include "platform/qcp1252.h"
#include "platform/textio.h"
#include "sub/language.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/support/hangbound.h"

namespace brq::test {

namespace {
const QString kDataFile = QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR");

int writesBeforeStop = 0;

void StopInside(const QString& key) {
  if (--writesBeforeStop > 0) return;
  std::printf("inside %s\n", key.toUtf8().constData());
  std::fflush(stdout);
  for (;;) ::pause();
}
}  // namespace

void StopInsideTransactionAfter(int writes) {
  writesBeforeStop = writes;
  SetTransactionWatcher(&StopInside);
}

void PrepareProgramStart(const QString& program, const QString& userSign, const QString& helpTextFlag) {
  SetProgramNameFrom(QStringLiteral("/P/VENKPRG/BRQ/") + program + QStringLiteral(".EXE"));
  InitGlobals();
  Link = EmptyLinkRecord();
  DiskUnits = BlankDiskUnits();
  ClearRecordLayer();
  Link.CallerProgram = FixText(QStringLiteral("BRQMENYN"), 8);
  Link.TargetProgram = FixText(program, 8);
  Link.InstallationName = FixText(QStringLiteral("Demo Sågverket AB"), 30);
  Link.TargetSystem = QStringLiteral("BRQ");
  Link.UserSign = FixText(userSign, 4);
  Link.UserName = FixText(QStringLiteral("Testare"), 30);
  Link.HelpTextFlag = helpTextFlag;
  Link.MenuSystem = QStringLiteral("BRQ");
  Link.LinkPrefix = QStringLiteral("001");
  Link.ExitCode = QStringLiteral("H");
  Link.ChainProgram = FixText(program, 8);
  qint16 result = 0;
  WriteLinkArea(result);
  // The program starts with nothing of the link in memory.
  Link = EmptyLinkRecord();
}

std::unique_ptr<RegisterWindow> StartRegisterWindow(const QString& program, bool& started) {
  const RegisterSettings* settings = FindRegisterProgram(program);
  if (!settings) {
    started = false;
    return nullptr;
  }
  auto window = std::make_unique<RegisterWindow>(*settings);
  started = window->Load();
  if (started) started = Activate(window.get());
  return window;
}

bool Activate(QWidget* window) {
  window->activateWindow();
  return QTest::qWaitForWindowActive(window, kHangBoundMs);
}

QString FocusName() {
  QWidget* f = QApplication::focusWidget();
  if (!f) return QString();
  // The text part of a combo reports as the combo.
  if (f->parentWidget() && qobject_cast<QComboBox*>(f->parentWidget())) f = f->parentWidget();
  return f->objectName();
}

void TypeIntoFocus(const QString& text) {
  for (const QChar c : text) {
    QWidget* f = QApplication::focusWidget();
    if (!f) return;
    if (c.unicode() < 128)
      QTest::keyClick(f, char(c.unicode()));
    else  // a character of the Swedish keyboard that has no key code of its own
      QTest::sendKeyEvent(QTest::Click, f, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

void PressIntoFocus(int key) {
  if (QWidget* f = QApplication::focusWidget()) QTest::keyClick(f, Qt::Key(key));
}

QString RealPathOf(const QString& logical) { return RealPath(logical).value_or(QString()); }

QString DataFilePath() { return RealPathOf(kDataFile); }

QMap<QString, QString> ExportedRecords() {
  QMap<QString, QString> records;
  for (const QString& record : ExportRecords(DataFilePath())) records.insert(record.left(4), record);
  return records;
}

bool ImportRecords(const QStringList& records) { return ImportRecords(DataFilePath(), records); }

int LockStatusFromOtherHandle(const QString& key) { return LockStatusFromOtherHandle(kDataFile, key); }

}  // namespace brq::test
