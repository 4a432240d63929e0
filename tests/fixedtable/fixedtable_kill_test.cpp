// A fixed-table program killed in the middle of its rewrite: a real second
// process presses "&OK" and is killed (SIGKILL) inside the transaction, after
// some of the old records are deleted or some of the new ones inserted. The
// register then holds the old table exactly as before, no record of it stays
// locked, and the next "&OK" rewrites it.
#include <gtest/gtest.h>

#include <QProcess>

#include "programs/families/fixedtable/fixedtablerewrite.h"
#include "programs/families/fixedtable/fixedtablesettings.h"
#include "sub/diskunit.h"
#include "sub/globals.h"
#include "sub/linkarea.h"
#include "sub/records.h"
#include "tests/register/register_support.h"
#include "tests/support/demofixture.h"
#include "tests/support/processwait.h"

namespace brq::test {
namespace {

const QString kDataFile = QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR");
constexpr qint16 kChannel = 2;

struct KillCase {
  const char* program;
  // Records deleted or inserted before the kill, counted from the table's
  // size: all its old records (the table and one stale record) are deleted
  // first, then its entries inserted.
  int deletesDone;   // -1: all of them
  int insertsDone;   // -1: all of them
  const char* name;
};

class FixedTableKill : public DemoTreeFixture, public ::testing::WithParamInterface<KillCase> {
 protected:
  // "&OK" of this process: the table rewritten by the user BJÖR. Its result.
  qint16 Rewrite(const FixedTableSettings& table) {
    UserSign = QStringLiteral("BJÖR");
    qint16 result = 1;
    OpenBusinessRegisterFile(kChannel, result);
    if (result == 0) RewriteFixedTable(table, kChannel, QStringLiteral("12.50"), result);
    CloseAllChannels();
    return result;
  }
};

TEST_P(FixedTableKill, OldTableStaysWholeAndUnlocked) {
  const KillCase c = GetParam();
  const FixedTableSettings* table = FindFixedTable(QLatin1String(c.program));
  ASSERT_NE(table, nullptr);

  // The old table: a first rewrite by this process, and a stale record of
  // the table code the program does not hold.
  PrepareProgramStart(QLatin1String(c.program), QStringLiteral("BJÖR"));
  qint16 result = 1;
  ReadDiskUnits(result);
  ASSERT_EQ(result, 0);
  ASSERT_EQ(Rewrite(*table), 0) << BoxLog();
  const QString stale = (table->tableCode + QStringLiteral("@")).leftJustified(16) +
                        QStringLiteral("GAMMAL").leftJustified(23) + QStringLiteral("ANNA20200101");
  ASSERT_TRUE(ImportRecords(DataFilePath(), {stale}));
  const QStringList before = ExportRecords(DataFilePath());

  const int oldRecords = int(table->entries.size()) + 1;
  const int deletes = c.deletesDone < 0 ? oldRecords : c.deletesDone;
  const int inserts = c.insertsDone < 0 ? int(table->entries.size()) : c.insertsDone;
  ASSERT_TRUE(deletes == oldRecords || inserts == 0);

  QProcess victim;
  victim.start(QStringLiteral(REWRITE_VICTIM), {QLatin1String(c.program), QString::number(deletes + inserts)});
  ASSERT_TRUE(victim.waitForStarted(kHangBoundMs));
  const QString line = QString::fromUtf8(NextLineOf(victim));
  const QString lastKey = inserts > 0 ? FixedEntryKey(*table, table->entries.at(inserts - 1))
                                      : QString();
  if (inserts > 0)
    ASSERT_EQ(line, QStringLiteral("inside ") + lastKey) << victim.readAllStandardError().toStdString();
  else
    ASSERT_TRUE(line.startsWith(QStringLiteral("inside ") + table->tableCode))
        << line.toStdString() << victim.readAllStandardError().toStdString();
  victim.kill();
  ASSERT_TRUE(victim.waitForFinished(kHangBoundMs));
  EXPECT_EQ(victim.exitStatus(), QProcess::CrashExit);

  // The register as another program finds it: the old table, whole.
  EXPECT_EQ(ExportRecords(DataFilePath()), before);
  for (const FixedEntry& e : table->entries)
    EXPECT_EQ(LockStatusFromOtherHandle(kDataFile, FixedEntryKey(*table, e)), 0) << e.code.toStdString();
  EXPECT_EQ(LockStatusFromOtherHandle(kDataFile, (table->tableCode + QStringLiteral("@")).leftJustified(4)), 0);

  // And the next run's "&OK" rewrites it.
  EXPECT_EQ(Rewrite(*table), 0) << BoxLog();
  QStringList expected = before;
  expected.removeAll(stale);
  EXPECT_EQ(ExportRecords(DataFilePath()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    SecondProcess, FixedTableKill,
    ::testing::Values(KillCase{"BRQV1000", 2, 0, "AmongTheDeletes"},
                      KillCase{"BRQB0100", -1, 3, "AmongTheInserts"},
                      KillCase{"BRQL0100", -1, 6, "AfterThePercentRecord"},
                      KillCase{"BRQV0700", -1, -1, "AfterTheLastInsert"}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brq::test
