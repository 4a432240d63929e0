// The rewrite of each fixed table on a demo installation: afterwards the
// register holds exactly the table, stamped, in order; records of the table
// code the program does not hold are gone; other tables are untouched; a
// record locked by another handle in the middle leaves the old table whole.
#include <gtest/gtest.h>

#include <QMap>
#include <cstring>
#include <string>
#include <vector>

#include "engine/btrcall.h"
#include "engine/engine.h"
#include "platform/qcp1252.h"
#include "programs/families/fixedtable/fixedtablerewrite.h"
#include "programs/families/fixedtable/fixedtablesettings.h"
#include "sub/globals.h"
#include "sub/linkarea.h"
#include "sub/records.h"
#include "sub/autoload.h"
#include "sub/diskunit.h"
#include "tests/fixedtable/fixedtable_programs.h"
#include "tests/support/demofixture.h"

namespace brq::test {
namespace {

const QString kDataFile = QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR");
constexpr qint16 kChannel = 2;

QString DataPath() { return RealPath(kDataFile).value_or(QString()); }

// Key -> whole record, in key order.
QMap<QString, QString> Records() {
  QMap<QString, QString> map;
  for (const QString& r : ExportRecords(DataPath())) map.insert(r.left(4), r);
  return map;
}

QString Record(const QString& key, const QString& text, const QString& sign, const QString& date) {
  return key + QString(12, QLatin1Char(' ')) + text.leftJustified(20) + QStringLiteral("   ") +
         sign.leftJustified(4) + date;
}

class FixedTableRewrite : public DemoTreeFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    DemoTreeFixture::SetUp();
    if (HasFatalFailure()) return;
    table = FindFixedTable(QString::fromStdString(GetParam()));
    ASSERT_NE(table, nullptr);
    SetProgramNameFrom(QStringLiteral("/P/VENKPRG/BRQ/") + QString::fromStdString(GetParam()) + QStringLiteral(".EXE"));
    InitGlobals();
    Link = EmptyLinkRecord();
    qint16 result = 1;
    ReadDiskUnits(result);
    ASSERT_EQ(result, 0);
    ClearRecordLayer();
    UserSign = QStringLiteral("BJÖR");
    // A stale record of the table code that the program does not hold, and
    // a record of another table that begins with the same letters.
    ASSERT_TRUE(ImportRecords(DataPath(), {Record(table->tableCode + QStringLiteral("@"), QStringLiteral("GAMMAL"),
                                                  QStringLiteral("ANNA"), QStringLiteral("20200101"))}));
    result = 1;
    OpenBusinessRegisterFile(kChannel, result);
    ASSERT_EQ(result, 0);
  }

  const FixedTableSettings* table = nullptr;
};

TEST_P(FixedTableRewrite, RegisterHoldsExactlyTheTableAfterOk) {
  const QMap<QString, QString> before = Records();
  qint16 result = 1;
  RewriteFixedTable(*table, kChannel, QStringLiteral("12.50"), result);
  ASSERT_EQ(result, 0) << BoxLog();
  CloseAllChannels();
  const QMap<QString, QString> after = Records();

  // The table's records, in key order as the register keeps them, and in
  // the order of writing as the table gives them.
  QStringList keys;
  for (const QString& k : after.keys())
    if (k.startsWith(table->tableCode)) keys.append(k);
  QStringList expectedKeys;
  for (const FixedEntry& e : table->entries) {
    const QString key = FixedEntryKey(*table, e);
    expectedKeys.append(key);
    ASSERT_TRUE(after.contains(key)) << key.toStdString();
    const QString r = after.value(key);
    EXPECT_EQ(r.mid(16, 20), e.text.leftJustified(20)) << key.toStdString();
    EXPECT_EQ(r.mid(39, 4), QStringLiteral("BJÖR"));
    EXPECT_EQ(r.mid(43, 8), QStringLiteral("20221017"));
    const QString d1 = table->percentField && e.code == QLatin1String("5") ? QStringLiteral("  12.50") : QString(7, QLatin1Char(' '));
    EXPECT_EQ(r.mid(4, 12), d1 + QString(5, QLatin1Char(' '))) << key.toStdString();
    EXPECT_EQ(r.mid(36, 3), QStringLiteral("   ")) << key.toStdString();
  }
  QStringList sortedExpected = expectedKeys;
  sortedExpected.sort();
  EXPECT_EQ(keys, sortedExpected);
  EXPECT_FALSE(after.contains(table->tableCode + QStringLiteral("@")));

  // Every other record as it was.
  for (auto it = before.begin(); it != before.end(); ++it) {
    if (!it.key().startsWith(table->tableCode)) {
      EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    }
  }
  for (auto it = after.begin(); it != after.end(); ++it) {
    if (!it.key().startsWith(table->tableCode)) {
      EXPECT_TRUE(before.contains(it.key())) << it.key().toStdString();
    }
  }

  EXPECT_EQ(MessageText, table->successMessage);
}

TEST_P(FixedTableRewrite, LockHeldByAnotherProgramLeavesTheOldTableWhole) {
  // A first rewrite gives every entry a record; then another program holds a
  // lock on an entry in the middle of the table.
  qint16 result = 1;
  RewriteFixedTable(*table, kChannel, QStringLiteral("12.50"), result);
  ASSERT_EQ(result, 0) << BoxLog();
  CloseAllChannels();
  // Old contents, told apart from the new by their stamp.
  ASSERT_TRUE(ImportRecords(DataPath(), {Record(table->tableCode + QStringLiteral("@"), QStringLiteral("GAMMAL"),
                                                QStringLiteral("ANNA"), QStringLiteral("20200101"))}));
  const QMap<QString, QString> before = Records();
  result = 1;
  OpenBusinessRegisterFile(kChannel, result);
  ASSERT_EQ(result, 0);

  const QString lockedKey = FixedEntryKey(*table, table->entries.at(table->entries.size() / 2));
  {
    OtherHandleLock lock(kDataFile, lockedKey);
    ASSERT_EQ(lock.status, 0);
    seams->clock.Set(QDateTime(QDate(2022, 10, 18), QTime(9, 30, 0)));
    UserSign = QStringLiteral("KARL");
    result = 0;
    MessageText.clear();
    RewriteFixedTable(*table, kChannel, QStringLiteral("25.00"), result);
    EXPECT_EQ(result, 1);
  }
  CloseAllChannels();
  EXPECT_EQ(Records(), before);
  EXPECT_NE(MessageText, table->successMessage);
}

INSTANTIATE_TEST_SUITE_P(AllTen, FixedTableRewrite, ::testing::ValuesIn(FixedTablePrograms()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Spot checks of the contents where a slip is easy to make.
TEST(FixedTableContents, OddSpellingsAndOrderAreKept) {
  EXPECT_EQ(FixedTables().size(), 10);
  const FixedTableSettings* bk = FindFixedTable(QStringLiteral("BRQB0100"));
  ASSERT_NE(bk, nullptr);
  EXPECT_EQ(bk->entries.size(), 17);
  EXPECT_EQ(bk->entries.at(7).text, QStringLiteral("LSGERFÖRDAA"));
  const FixedTableSettings* otk = FindFixedTable(QStringLiteral("BRQV1000"));
  ASSERT_NE(otk, nullptr);
  EXPECT_EQ(otk->entries.last().code, QStringLiteral("W"));
  EXPECT_EQ(otk->entries.size(), 16);
  EXPECT_EQ(FindFixedTable(QStringLiteral("BRQI0300"))->entries.size(), 14);
  EXPECT_EQ(FindFixedTable(QStringLiteral("BRQV1100"))->entries.at(2).text, QStringLiteral("EKONOMSIK"));
  for (const FixedTableSettings& s : FixedTables())
    for (const FixedEntry& e : s.entries) {
      EXPECT_LE(e.text.size(), 20) << e.text.toStdString();
      EXPECT_EQ(FixedEntryKey(s, e).trimmed().size(), 4) << e.text.toStdString();
    }
}

}  // namespace
}  // namespace brq::test
