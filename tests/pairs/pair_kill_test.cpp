// A pair program killed in the middle of "&OK": a real second process writes
// an entry's two records and is killed (SIGKILL) inside the transaction,
// after the first record or after both. The register then holds both records
// exactly as before, neither stays locked, and the next "&OK" writes both.
#include <QProcess>

#include "engine/engine.h"
#include "tests/pairs/pair_entry.h"
#include "tests/pairs/pair_fixture.h"
#include "tests/support/processwait.h"

namespace brq::test {
namespace {

struct KillCase {
  const char* program;
  const char* code;
  const char* first;    // typed into the days (or row 1)
  const char* second;   // typed into the text (or row 2)
  int writesDone;       // records written before the kill
  const char* name;
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

const KillCase kKills[] = {
    {"BRQV0400", "5", "45", "netto efter leverans", 1, "NewTermAfterItsFirstRecord"},
    {"BRQV0400", "2", "14", "dagar netto med rabatt", 1, "ChangedTermAfterItsFirstRecord"},
    {"BRQV0400", "2", "14", "dagar netto med rabatt", 2, "ChangedTermAfterBothRecords"},
    {"BRQV0800", "5", "torrt", "under tak", 1, "NewRequirementAfterItsFirstRecord"},
    {"BRQV0800", "1", "otäckt", "utan skydd", 1, "ChangedRequirementAfterItsFirstRecord"},
};

class PairKillTest : public PairFixture, public ::testing::WithParamInterface<KillCase> {};

TEST_P(PairKillTest, BothRecordsStayAsTheyWereUnlockedAndTheNextOkWritesBoth) {
  const KillCase& c = GetParam();
  const PairSettings* settings = FindPairProgram(QLatin1String(c.program));
  ASSERT_NE(settings, nullptr);
  const QString firstKey = settings->firstTable + QLatin1Char('0') + QLatin1String(c.code);
  const QString secondKey = settings->secondTable + QLatin1Char('0') + QLatin1String(c.code);
  PrepareProgramStart(QLatin1String(c.program), QStringLiteral("BJÖR"));
  const QMap<QString, QString> before = ExportedRecords();

  QProcess victim;
  victim.start(QStringLiteral(PAIR_VICTIM), {QLatin1String(c.program), QLatin1String(c.code), QString::fromUtf8(c.first),
                                             QString::fromUtf8(c.second), QString::number(c.writesDone)});
  ASSERT_TRUE(victim.waitForStarted(kHangBoundMs));
  const QString line = QString::fromUtf8(NextLineOf(victim));
  ASSERT_EQ(line.toStdString(), ("inside " + (c.writesDone == 1 ? firstKey : secondKey)).toStdString())
      << victim.readAllStandardError().toStdString();
  victim.kill();
  ASSERT_TRUE(victim.waitForFinished(kHangBoundMs));
  EXPECT_EQ(victim.exitStatus(), QProcess::CrashExit);

  // The register as another program finds it: both records as before.
  EXPECT_EQ(ExportedRecords(), before);
  for (const QString& key : {firstKey, secondKey})  // a new entry's records are not there at all
    EXPECT_EQ(LockStatusFromOtherHandle(key), before.contains(key) ? 0 : BtrStatus::KeyNotFound) << key.toStdString();

  // The next run's "&OK" writes both.
  ASSERT_TRUE(Start(QLatin1String(c.program)));
  ASSERT_TRUE(TypePairEntry(QLatin1String(c.code), QString::fromUtf8(c.first), QString::fromUtf8(c.second)));
  Click(window->CmdKlar);
  const QMap<QString, QString> after = ExportedRecords();
  EXPECT_NE(after.value(firstKey), before.value(firstKey));
  EXPECT_NE(after.value(secondKey), before.value(secondKey));
  EXPECT_EQ(after.value(firstKey).right(12), QStringLiteral("BJÖR") + kPairToday);
  EXPECT_EQ(after.value(secondKey).right(12), QStringLiteral("BJÖR") + kPairToday);
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

INSTANTIATE_TEST_SUITE_P(SecondProcess, PairKillTest, ::testing::ValuesIn(kKills),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brq::test
