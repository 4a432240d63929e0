// BRQV0101 started by the currency program as a real process on a demo tree:
// the caller (this test, in the currency program's place) hands it the link
// record with CallProgram and keeps running; BRQV0101 (the driver, a user at
// the real window) chooses Denmark, writes VK00 and ends without starting
// anything, and the caller finds the new base in the register.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/qcp1252.h"
#include "platform/testdoubles.h"
#include "sub/diskunit.h"
#include "sub/linkarea.h"
#include "sub/progload.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/register/register_support.h"
#include "tests/support/hangbound.h"

namespace brq::test {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starts the program as a child of this process, so the test can wait for
// its end.
class ChildLauncher : public ProcessLauncher {
 public:
  explicit ChildLauncher(const QString& driveDir) : driveDir_(driveDir) {}
  bool StartDetached(const QString& program, const QStringList& arguments) override {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("BRQ_DRIVE_DIR"), driveDir_);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(driveDir_ + QStringLiteral("/STDERR"));
    process.start(program, arguments);
    return process.waitForStarted(kHangBoundMs);
  }
  QProcess process;

 private:
  QString driveDir_;
};

TEST(BaseCurrencyHandOver, TheCurrencyProgramCallsItKeepsRunningAndFindsTheNewBase) {
  QTemporaryDir tree;
  QTemporaryDir drive;
  ASSERT_TRUE(tree.isValid() && drive.isValid());
  QString error;
  ASSERT_TRUE(MakeDemoTree(tree.path(), error)) << error.toStdString();
  ASSERT_TRUE(ImportRecords({QStringLiteral("VKDK 1.0000DKK0JDANMARK             2DKTEST20221016")}));
  const QString installed = tree.path() + QStringLiteral("/P/VENKPRG/BRQ/BRQV0101.EXE");
  QFile::remove(installed);
  ASSERT_TRUE(QFile::copy(QStringLiteral(BASECURRENCY_DRIVER), installed));
  QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  {
    QFile script(drive.path() + QStringLiteral("/SCRIPT"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("type TxtVkod dk\nclick CmdKlar\n");
  }

  TestSeams seams;
  ChildLauncher launcher(drive.path());
  SetLauncher(&launcher);
  // The currency program as it runs: started from the menu, back to the top
  // menu when it ends.
  PrepareProgramStart(QStringLiteral("BRQV0100"), QStringLiteral("BJÖR"));
  qint16 result = 0;
  ReadDiskUnits(result);
  ASSERT_EQ(result, 0);
  ReadLinkArea(result);
  ASSERT_EQ(result, 0);
  ReturnProgram = FixText(QStringLiteral("HUVMENYN"), 8);

  const QString firstDay = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
  TargetProgram = QStringLiteral("BRQV0101");
  TargetSystem = QStringLiteral("BRQ");
  CallProgram(result);
  EXPECT_EQ(result, 0);
  // The caller keeps its own way back.
  EXPECT_EQ(ReturnProgram, FixText(QStringLiteral("HUVMENYN"), 8));
  ASSERT_TRUE(launcher.process.waitForFinished(kHangBoundMs));
  const QString lastDay = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
  SetLauncher(&seams.launcher);
  EXPECT_EQ(launcher.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(launcher.process.exitCode(), 0) << ReadAll(drive.path() + QStringLiteral("/STDERR")).toStdString();
  EXPECT_EQ(ReadAll(drive.path() + QStringLiteral("/BOXES")), QByteArray());

  // What BRQV0101 was handed: the caller, itself, the user, no return program.
  const QStringList link = FromCp1252(ReadAll(drive.path() + QStringLiteral("/LINK"))).split(QStringLiteral("\r\n"));
  ASSERT_GE(link.size(), 5);
  EXPECT_EQ(link.at(0).mid(18, 16), QStringLiteral("BRQV0100BRQV0101"));
  EXPECT_EQ(link.at(1).mid(4, 4), QStringLiteral("BJÖR"));
  EXPECT_EQ(link.at(4).left(8), QString(8, QLatin1Char(' ')));
  // It took the link file and started nothing: the caller is still there.
  EXPECT_FALSE(QFile::exists(tree.path() + QStringLiteral("/C/WINVENK/SYSTEM/LINKAREA.DAT")));
  EXPECT_FALSE(QFile::exists(tree.path() + QStringLiteral("/C/WINVENK/STARTAS/STARTED.LOG")));

  // The caller reads the new base from the register.
  OpenBusinessRegisterFile(kDataChannel, result);
  ASSERT_EQ(result, 0);
  ReadRecord(QStringLiteral("VK00"), kDataChannel, kNoLock, kQuiet, result);
  ASSERT_EQ(result, 0);
  UnpackRegisterRecord();
  EXPECT_EQ(CurrentRegister.D3.str(), QStringLiteral("DK"));
  EXPECT_EQ(CurrentRegister.Text.str(), FixText(QStringLiteral("DANMARK"), 20));
  EXPECT_EQ(CurrentRegister.D2.str(), QStringLiteral("   "));
  EXPECT_EQ(CurrentRegister.Signatur.str(), QStringLiteral("BJÖR"));
  EXPECT_TRUE(CurrentRegister.Datum.str() == firstDay || CurrentRegister.Datum.str() == lastDay)
      << CurrentRegister.Datum.str().toStdString();
  CloseAllChannels();
}

}  // namespace
}  // namespace brq::test
