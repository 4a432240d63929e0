#include "tests/register/register_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <cstring>

#include "engine/btrcall.h"
#include "platform/qcp1252.h"
#include "platform/textio.h"
#include "sub/language.h"
#include "sub/records.h"
#include "sub/runtime.h"

namespace brq::test {

namespace {

QString BuildDir() {
  const QString env = qEnvironmentVariable("BRQ_BUILD_DIR");
  return env.isEmpty() ? QStringLiteral(BRQ_BUILD_DIR_PATH) : env;
}

QString SourceDir() {
  const QString env = qEnvironmentVariable("BRQ_SOURCE_DIR");
  return env.isEmpty() ? QStringLiteral(BRQ_SOURCE_DIR_PATH) : env;
}

const QString kDataFile = QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR");

}  // namespace

bool MakeDemoTree(const QString& dir, QString& error) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BRQ_BUILD_DIR"), BuildDir());
  p.setProcessEnvironment(env);
  p.start(SourceDir() + QStringLiteral("/tools/demo-tree"), {dir});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    error = QString::fromLocal8Bit(p.readAllStandardError());
    return false;
  }
  qputenv("VENK_DRIVES", QFile::encodeName(dir));
  qputenv("SystemDrive", "C:");
  return true;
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
  return QTest::qWaitForWindowActive(window);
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

void TapAt(QWidget* target) {
  QWindow* window = target->window()->windowHandle();
  const QPointF local = target->mapTo(target->window(), target->rect().center());
  const QPointF global = target->mapToGlobal(target->rect().center());
  QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, local, local, global,
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  QApplication::processEvents();
}

QString RealPathOf(const QString& logical) { return RealPath(logical).value_or(QString()); }

QString DataFilePath() { return RealPathOf(kDataFile); }

int RunTool(const QString& script, const QStringList& arguments) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BRQ_BUILD_DIR"), BuildDir());
  p.setProcessEnvironment(env);
  p.start(SourceDir() + QStringLiteral("/tools/") + script, arguments);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return -1;
  return p.exitCode();
}

QMap<QString, QString> ExportedRecords() {
  QProcess p;
  p.start(BuildDir() + QStringLiteral("/brqadmin"), {QStringLiteral("export"), DataFilePath()});
  p.waitForFinished(30000);
  QMap<QString, QString> records;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    if (line.isEmpty()) continue;
    const QString record = FromCp1252(line);
    records.insert(record.left(4), record);
  }
  return records;
}

bool ImportRecords(const QStringList& records) {
  QProcess p;
  p.start(BuildDir() + QStringLiteral("/brqadmin"), {QStringLiteral("import"), DataFilePath()});
  if (!p.waitForStarted(30000)) return false;
  for (const QString& record : records) p.write(ToCp1252(record) + '\n');
  p.closeWriteChannel();
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int LockStatusFromOtherHandle(const QString& key) {
  unsigned char block[128] = {};
  unsigned char data[1024] = {};
  unsigned char keyBuffer[255] = {};
  const QByteArray path = ToCp1252(kDataFile);
  std::memcpy(keyBuffer, path.constData(), size_t(path.size()));
  uint32_t length = 0;
  if (const int s = BTRCALL(0, block, data, &length, keyBuffer, 255, 0); s != 0) return s;
  std::memset(keyBuffer, ' ', sizeof keyBuffer);
  const QByteArray k = ToCp1252(key);
  std::memcpy(keyBuffer, k.constData(), size_t(k.size()));
  length = sizeof data;
  const int status = BTRCALL(205, block, data, &length, keyBuffer, 4, 0);
  if (status == 0) BTRCALL(27, block, data, &length, keyBuffer, 4, 0);
  BTRCALL(1, block, data, &length, keyBuffer, 4, 0);
  return status;
}

}  // namespace brq::test
