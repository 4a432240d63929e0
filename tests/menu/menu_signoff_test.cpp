// "ST&ÄNG" killed at each of its writes: a real second process runs the menu
// for BJÖR and is killed (SIGKILL) right after the first, second ... write of
// the sign-off. The user's log records are deleted first and the sign-off
// stamp written last, so a kill leaves the stamp as it was, with part of the
// user's records gone (a sign-off not made yet), never a new stamp with
// records of the user left; the next "ST&ÄNG" completes it.
#include <QProcess>

#include "tests/menu/menu_fixture.h"
#include "tests/support/processwait.h"

namespace brq::test {
namespace {

QStringList UsersLog(const QStringList& log, const QString& sign) {
  QStringList records;
  for (const QString& r : log)
    if (r.startsWith(sign)) records << r;
  return records;
}

class MenuSignOffKillTest : public MenuFixture, public ::testing::WithParamInterface<int> {
 protected:
  QString SignOffStamp() const { return Export(kSignFile).filter(QStringLiteral("BJÖR")).value(0).mid(154, 12); }
};

TEST_P(MenuSignOffKillTest, NeverLeavesTheStampWithRecordsOfTheUserAndTheNextStangCompletesIt) {
  const int kill = GetParam();
  const QStringList log = Export(kLogFile);
  const QStringList others = log.filter(QRegularExpression(QStringLiteral("^(?!BJÖR)")));
  ASSERT_EQ(UsersLog(log, QStringLiteral("BJÖR")).size(), 3);
  const QString stampBefore = SignOffStamp();
  ASSERT_NE(stampBefore, QStringLiteral("202210170930"));

  QProcess victim;
  victim.start(QStringLiteral(SIGNOFF_VICTIM), {QString::number(kill)});
  ASSERT_TRUE(victim.waitForStarted(kHangBoundMs));
  const QString line = QString::fromUtf8(NextLineOf(victim));
  ASSERT_EQ(line, QStringLiteral("after ") + QString::number(kill)) << victim.readAllStandardError().toStdString();
  victim.kill();
  ASSERT_TRUE(victim.waitForFinished(kHangBoundMs));

  // The deletes come first (three records of BJÖR), the stamp last.
  const QStringList left = UsersLog(Export(kLogFile), QStringLiteral("BJÖR"));
  const QString stamp = SignOffStamp();
  EXPECT_EQ(left.size(), std::max(0, 3 - kill));
  EXPECT_EQ(stamp, kill <= 3 ? stampBefore : QStringLiteral("202210170930"));
  if (stamp != stampBefore) {
    EXPECT_TRUE(left.isEmpty()) << "a new stamp with records of the user left";
  }
  EXPECT_EQ(Export(kLogFile).filter(QRegularExpression(QStringLiteral("^(?!BJÖR)"))), others);

  // The next "ST&ÄNG" completes the sign-off.
  ASSERT_TRUE(Start()) << BoxLog();
  window->CmdExit->setFocus(Qt::TabFocusReason);
  EXPECT_THROW(QTest::mouseClick(window->CmdExit, Qt::LeftButton), ProgramEnded);
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
  EXPECT_TRUE(UsersLog(Export(kLogFile), QStringLiteral("BJÖR")).isEmpty());
  EXPECT_EQ(SignOffStamp(), QStringLiteral("202210170930"));
  EXPECT_EQ(Export(kLogFile), others);
}

INSTANTIATE_TEST_SUITE_P(SecondProcess, MenuSignOffKillTest, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "KilledAfterWrite" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace brq::test
