// The menu and a register program handing over to each other as real
// processes on a demo tree: the menu starts the register with its link
// record, the register's "MEN&YN" starts a fresh menu, and that one's "&ÅTER"
// hands the user to the top menu (a stand-in that keeps what it was handed).
// The driver (menu_driver.cpp) is a user clicking in each program.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "platform/qcp1252.h"
#include "sub/linkarea.h"
#include "sub/runtime.h"
#include "tests/register/register_support.h"

#include <gtest/gtest.h>

namespace brq::test {
namespace {

QStringList LinkLinesOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return FromCp1252(f.readAll()).split(QStringLiteral("\r\n"));
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(MenuHandOver, MenuRegisterAndMenuAgainKeepTheUsersSignAndTheClickedButtonsProgramStarts) {
  QTemporaryDir tree;
  QTemporaryDir drive;
  ASSERT_TRUE(tree.isValid() && drive.isValid());
  QString error;
  ASSERT_TRUE(MakeDemoTree(tree.path(), error)) << error.toStdString();
  for (const char* name : {"BRQMENYN", "BRQS0200"}) {
    const QString target = tree.path() + QStringLiteral("/P/VENKPRG/BRQ/") + QLatin1String(name) + QStringLiteral(".EXE");
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(QStringLiteral(MENU_DRIVER), target));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // The menu: the focus into the help flag first, then a click on S02; the
  // register: "MEN&YN"; the menu again: "&ÅTER".
  {
    QFile script(drive.path() + QStringLiteral("/SCRIPT"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("BRQMENYN TxtHelp CmdS02\nBRQS0200 CmdExit\nBRQMENYN CmdÅter\n");
  }
  // The top menu's link record for the user, as HUVMENYN writes it.
  PrepareProgramStart(QStringLiteral("BRQMENYN"), QStringLiteral("BJÖR"));

  QProcess first;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("BRQ_DRIVE_DIR"), drive.path());
  first.setProcessEnvironment(env);
  // The programs of the chain outlive this process's pipes: their output
  // goes to files.
  first.setStandardOutputFile(QProcess::nullDevice());
  first.setStandardErrorFile(drive.path() + QStringLiteral("/STDERR"));
  first.start(tree.path() + QStringLiteral("/P/VENKPRG/BRQ/BRQMENYN.EXE"), {});
  ASSERT_TRUE(first.waitForFinished(120000));
  EXPECT_EQ(first.exitCode(), 0) << ReadAll(drive.path() + QStringLiteral("/STDERR")).toStdString();

  // The chain ends when the top menu's stand-in has logged its start.
  const QString startas = tree.path() + QStringLiteral("/C/WINVENK/STARTAS/");
  QDeadlineTimer deadline(60000);
  while (!ReadAll(startas + QStringLiteral("STARTED.LOG")).contains("HUVMENYN") && !deadline.hasExpired())
    QThread::msleep(20);
  ASSERT_EQ(ReadAll(startas + QStringLiteral("STARTED.LOG")), QByteArray("HUVMENYN\r\n"))
      << ReadAll(drive.path() + QStringLiteral("/BOXES")).toStdString() << ReadAll(drive.path() + QStringLiteral("/STDERR")).toStdString()
      << QDir(drive.path()).entryList().join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(ReadAll(drive.path() + QStringLiteral("/BOXES")), QByteArray());
  EXPECT_TRUE(QDir(drive.path()).entryList({QStringLiteral("*.LINK")}, QDir::Files) ==
              (QStringList{QStringLiteral("1-BRQMENYN.LINK"), QStringLiteral("2-BRQS0200.LINK"),
                           QStringLiteral("3-BRQMENYN.LINK")}));

  const QStringList toRegister = LinkLinesOf(drive.path() + QStringLiteral("/2-BRQS0200.LINK"));
  const QStringList toMenu = LinkLinesOf(drive.path() + QStringLiteral("/3-BRQMENYN.LINK"));
  const QStringList toTop = LinkLinesOf(startas + QStringLiteral("HUVMENYN.LINK"));
  ASSERT_GE(toRegister.size(), 5);
  ASSERT_GE(toMenu.size(), 5);
  ASSERT_GE(toTop.size(), 5);
  // Caller and target of each hand-over.
  EXPECT_EQ(toRegister.at(0).mid(18, 16), QStringLiteral("BRQMENYNBRQS0200"));
  EXPECT_EQ(toMenu.at(0).mid(18, 16), QStringLiteral("BRQS0200BRQMENYN"));
  EXPECT_EQ(toTop.at(0).mid(18, 16), QStringLiteral("BRQMENYNHUVMENYN"));
  // The menu's start of the register: chain program and exit code lead back.
  EXPECT_EQ(toRegister.at(3).left(8), QStringLiteral("BRQS0200"));
  EXPECT_EQ(toRegister.at(2).mid(67, 1), QStringLiteral("H"));
  EXPECT_EQ(toRegister.at(1).mid(1, 3), QStringLiteral("BRQ"));
  EXPECT_EQ(toTop.at(1).mid(1, 3), QStringLiteral("HUV"));
  // The user, name and installation go through the whole chain unchanged.
  for (const QStringList* link : {&toRegister, &toMenu, &toTop}) {
    EXPECT_EQ(link->at(1).mid(4, 4), QStringLiteral("BJÖR"));
    EXPECT_EQ(link->at(1).mid(8, 30), FixText(QStringLiteral("Testare"), 30));
    EXPECT_EQ(link->at(0).mid(34, 30), FixText(QStringLiteral("Demo Sågverket AB"), 30));
  }
  EXPECT_FALSE(QFile::exists(tree.path() + QStringLiteral("/C/WINVENK/SYSTEM/LINKAREA.DAT")));
}

}  // namespace
}  // namespace brq::test
