// The menu and a register program handing over to each other as real
// processes on a demo tree: the menu starts the register with its link
// record, the register's "MEN&YN" starts a fresh menu, and that one's "&ÅTER"
// hands the user to the top menu (a stand-in that keeps what it was handed);
// likewise every fixed-table program from its button, with BRQV0700 and
// BRQV0701 starting each other on the way. The driver (menu_driver.cpp) is a user clicking in each program.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>

#include "platform/qcp1252.h"
#include "sub/linkarea.h"
#include "sub/runtime.h"
#include "tests/register/register_support.h"
#include "tests/support/hangbound.h"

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

// A chain of programs started from the menu: the driver installed under the
// names of the chain's programs, the user's clicks as its script, the menu
// started with the top menu's link record for the user. Done when the top
// menu's stand-in has logged its start (or the waits ran out).
class Chain {
 public:
  bool Run(const QStringList& programs, const QStringList& script, std::string& error) {
    if (!tree.isValid() || !drive.isValid()) return false;
    QString why;
    if (!MakeDemoTree(tree.path(), why)) {
      error = why.toStdString();
      return false;
    }
    if (!InstallProgramAs(tree.path(), QStringLiteral(MENU_DRIVER), programs)) return false;
    {
      QFile f(drive.path() + QStringLiteral("/SCRIPT"));
      if (!f.open(QIODevice::WriteOnly)) return false;
      f.write((script.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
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
    if (!first.waitForFinished(kHangBoundMs) || first.exitCode() != 0) {
      error = "the menu did not end well: " + Diagnosis();
      return false;
    }
    // The chain ends when the top menu's stand-in has logged its start.
    PollUntil([&] { return ReadAll(StartAs() + QStringLiteral("STARTED.LOG")).contains("HUVMENYN"); });
    error = Diagnosis();
    return true;
  }

  QString StartAs() const { return tree.path() + QStringLiteral("/C/WINVENK/STARTAS/"); }
  QString Drive() const { return drive.path(); }
  // The link file the program started n-th was handed.
  QStringList LinkOf(int n, const QString& program) const {
    return LinkLinesOf(drive.path() + QStringLiteral("/%1-%2.LINK").arg(n).arg(program));
  }
  QStringList LinkFiles() const { return QDir(drive.path()).entryList({QStringLiteral("*.LINK")}, QDir::Files); }
  std::string Diagnosis() const {
    return (ReadAll(drive.path() + QStringLiteral("/BOXES")) + ReadAll(drive.path() + QStringLiteral("/STDERR")) +
            LinkFiles().join(QLatin1Char(' ')).toUtf8())
        .toStdString();
  }

  QTemporaryDir tree;
  QTemporaryDir drive;
};

TEST(MenuHandOver, MenuRegisterAndMenuAgainKeepTheUsersSignAndTheClickedButtonsProgramStarts) {
  // The menu: the focus into the help flag first, then a click on S02; the
  // register: "MEN&YN"; the menu again: "&ÅTER".
  Chain chain;
  std::string error;
  ASSERT_TRUE(chain.Run({QStringLiteral("BRQMENYN"), QStringLiteral("BRQS0200")},
                        {QStringLiteral("BRQMENYN TxtHelp CmdS02"), QStringLiteral("BRQS0200 CmdExit"),
                         QStringLiteral("BRQMENYN CmdÅter")},
                        error))
      << error;
  const QString startas = chain.StartAs();
  ASSERT_EQ(ReadAll(startas + QStringLiteral("STARTED.LOG")), QByteArray("HUVMENYN\r\n")) << error;
  EXPECT_EQ(ReadAll(chain.Drive() + QStringLiteral("/BOXES")), QByteArray());
  EXPECT_TRUE(chain.LinkFiles() == (QStringList{QStringLiteral("1-BRQMENYN.LINK"), QStringLiteral("2-BRQS0200.LINK"),
                                                QStringLiteral("3-BRQMENYN.LINK")}));

  const QStringList toRegister = chain.LinkOf(2, QStringLiteral("BRQS0200"));
  const QStringList toMenu = chain.LinkOf(3, QStringLiteral("BRQMENYN"));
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
  EXPECT_FALSE(QFile::exists(chain.tree.path() + QStringLiteral("/C/WINVENK/SYSTEM/LINKAREA.DAT")));
}

struct Step {
  const char* program;
  const char* click;
};

// Runs the visits (each the menu's button, then the program's own buttons)
// one after the other in real processes, then "&ÅTER" from the last menu,
// and checks each start's link record: who handed over to whom, the user,
// and, for a start from the menu, the chain program and exit code that lead
// back to it. No box may be shown on the way.
void ExpectChainOfVisits(const std::vector<std::vector<Step>>& visits) {
  QStringList programs{QStringLiteral("BRQMENYN")};
  QStringList script;
  QStringList started;  // every program of the chain, in the order of its start
  for (const auto& visit : visits)
    for (const Step& step : visit) {
      const QString program = QLatin1String(step.program);
      if (!programs.contains(program)) programs << program;
      script << program + QLatin1Char(' ') + QString::fromUtf8(step.click);
      started << program;
    }
  script << QStringLiteral("BRQMENYN CmdÅter");
  started << QStringLiteral("BRQMENYN");

  Chain chain;
  std::string error;
  ASSERT_TRUE(chain.Run(programs, script, error)) << error;
  ASSERT_EQ(ReadAll(chain.StartAs() + QStringLiteral("STARTED.LOG")), QByteArray("HUVMENYN\r\n")) << error;
  EXPECT_EQ(ReadAll(chain.Drive() + QStringLiteral("/BOXES")), QByteArray());
  ASSERT_EQ(chain.LinkFiles().size(), started.size()) << error;

  for (int n = 2; n <= started.size(); ++n) {
    const QString caller = started.at(n - 2);
    const QString target = started.at(n - 1);
    SCOPED_TRACE(QStringLiteral("%1: %2 -> %3").arg(n).arg(caller, target).toStdString());
    const QStringList link = chain.LinkOf(n, target);
    ASSERT_GE(link.size(), 5);
    EXPECT_EQ(link.at(0).mid(18, 16), caller + target);
    EXPECT_EQ(link.at(1).mid(4, 4), QStringLiteral("BJÖR"));
    EXPECT_EQ(link.at(1).mid(1, 3), QStringLiteral("BRQ"));
    if (caller == QLatin1String("BRQMENYN")) {
      EXPECT_EQ(link.at(3).left(8), target);
      EXPECT_EQ(link.at(2).mid(67, 1), QStringLiteral("H"));
    }
  }
  const QStringList toTop = LinkLinesOf(chain.StartAs() + QStringLiteral("HUVMENYN.LINK"));
  ASSERT_GE(toTop.size(), 5);
  EXPECT_EQ(toTop.at(1).mid(4, 4), QStringLiteral("BJÖR"));
}

// Every button of the menu for a fixed-table program starts that program,
// whose "MEN&YN" returns to a fresh menu; on the way, BRQV0700's "&FSC"
// starts BRQV0701 and its "&ÅTER" starts BRQV0700 again, each through the
// link record. The user's sign goes through the whole chain.
TEST(MenuHandOver, FixedTableProgramsStartFromTheirButtonsAndPefcAndFscHandOverBothWays) {
  ExpectChainOfVisits({
      {{"BRQMENYN", "CmdL01"}, {"BRQL0100", "CmdExit"}},
      {{"BRQMENYN", "CmdV07"}, {"BRQV0700", "CmdProg"}, {"BRQV0701", "CmdExit"}, {"BRQV0700", "CmdExit"}},
      {{"BRQMENYN", "CmdV10"}, {"BRQV1000", "CmdExit"}},
      {{"BRQMENYN", "CmdV11"}, {"BRQV1100", "CmdExit"}},
      {{"BRQMENYN", "CmdI01"}, {"BRQI0100", "CmdExit"}},
      {{"BRQMENYN", "CmdI02"}, {"BRQI0200", "CmdExit"}},
      {{"BRQMENYN", "CmdI03"}, {"BRQI0300", "CmdExit"}},
      {{"BRQMENYN", "CmdS01"}, {"BRQS0100", "CmdExit"}},
      {{"BRQMENYN", "CmdB01"}, {"BRQB0100", "CmdExit"}},
  });
}

// The currency rates, payment terms, goods delivery requirements and
// transaction texts start from their buttons and return to a fresh menu.
TEST(MenuHandOver, CurrencyPairAndRunNumberProgramsStartFromTheirButtons) {
  ExpectChainOfVisits({
      {{"BRQMENYN", "CmdV01"}, {"BRQV0100", "CmdExit"}},
      {{"BRQMENYN", "CmdV04"}, {"BRQV0400", "CmdExit"}},
      {{"BRQMENYN", "CmdV08"}, {"BRQV0800", "CmdExit"}},
      {{"BRQMENYN", "CmdT01"}, {"BRQT0100", "CmdExit"}},
  });
}

}  // namespace
}  // namespace brq::test
