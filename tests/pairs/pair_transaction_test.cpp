// "&OK" of the pair windows when the second record cannot be written: the two
// records go in one transaction, so the first is not written either; the
// record layer says why in its own words, and no lock stays behind.
#include <memory>

#include "tests/pairs/pair_entry.h"
#include "tests/pairs/pair_fixture.h"

namespace brq::test {
namespace {

const QString kDataFile = QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR");

// Another program takes the lock of one record while "&OK" is under way:
// right after the first record has been written inside the transaction.
std::unique_ptr<OtherHandleLock> lockTaken;
QString keyToLock;
void LockAfterTheFirstWrite(const QString&) {
  if (!lockTaken) lockTaken = std::make_unique<OtherHandleLock>(kDataFile, keyToLock);
}

struct FailCase {
  const char* program;
  const char* code;    // an entry of the demo tree, language 0
  const char* first;   // typed into the days (or row 1)
  const char* second;  // typed into the text (or row 2)
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.program; }

const FailCase kChanged[] = {
    {"BRQV0400", "2", "14", "dagar netto med rabatt"},
    {"BRQV0800", "1", "otäckt", "utan skydd"},
};

class PairTransactionTest : public PairFixture, public ::testing::WithParamInterface<FailCase> {
 protected:
  void TearDown() override {
    SetTransactionWatcher(nullptr);
    lockTaken.reset();
    PairFixture::TearDown();
  }
  bool TypeEntry(const FailCase& c) {
    return TypePairEntry(QLatin1String(c.code), QString::fromUtf8(c.first), QString::fromUtf8(c.second));
  }
  QString FirstKey(const FailCase& c) const {
    return window->Settings().firstTable + QLatin1Char('0') + QLatin1String(c.code);
  }
  QString SecondKey(const FailCase& c) const {
    return window->Settings().secondTable + QLatin1Char('0') + QLatin1String(c.code);
  }
};

TEST_P(PairTransactionTest, SecondRecordLockedInTheMiddleLeavesBothAsTheyWere) {
  const FailCase& c = GetParam();
  ASSERT_TRUE(Start(QLatin1String(c.program)));
  const QMap<QString, QString> before = ExportedRecords();
  ASSERT_TRUE(TypeEntry(c)) << FocusName().toStdString() << BoxLog();
  ASSERT_EQ(window->RecordMode, 2);
  ASSERT_EQ(window->SecondRecordMode, 2);

  keyToLock = SecondKey(c);
  SetTransactionWatcher(&LockAfterTheFirstWrite);
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);
  SetTransactionWatcher(nullptr);
  ASSERT_TRUE(lockTaken);
  EXPECT_EQ(lockTaken->status, 0);

  // The layer's lock message; neither record changed.
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).kind, KindError);
  EXPECT_TRUE(seams->boxes.seen.at(0).text.startsWith(QStringLiteral("Nyckel '") + SecondKey(c) +
                                                      QStringLiteral("' är LÅST av ANNAT program!")))
      << BoxLog();
  EXPECT_EQ(ExportedRecords(), before);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));

  // Once the other program lets go, nothing of this one is locked.
  lockTaken.reset();
  EXPECT_EQ(LockStatusFromOtherHandle(FirstKey(c)), 0);
  EXPECT_EQ(LockStatusFromOtherHandle(SecondKey(c)), 0);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_P(PairTransactionTest, SecondRecordCreatedMeanwhileByAnotherProgramLeavesTheFirstUnwritten) {
  FailCase c = GetParam();
  c.code = "5";  // a new entry
  ASSERT_TRUE(Start(QLatin1String(c.program)));
  ASSERT_TRUE(TypeEntry(c)) << FocusName().toStdString() << BoxLog();
  ASSERT_EQ(window->RecordMode, 1);
  ASSERT_EQ(window->SecondRecordMode, 1);

  // Another program writes the entry's second record before "&OK".
  const QString theirs = PairRecord(SecondKey(c), QString(), QStringLiteral("ANNANS"), QStringLiteral("ANNA"),
                                    QStringLiteral("20200101"));
  ASSERT_TRUE(ImportRecords({theirs}));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);

  // The layer's duplicate-key warning; the first record is not written.
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.startsWith(
      QStringLiteral("Angiven DATA-nyckel FINNS redan SKAPAD som DATABAS-nyckel!")))
      << BoxLog();
  const QMap<QString, QString> records = ExportedRecords();
  EXPECT_FALSE(records.contains(FirstKey(c)));
  EXPECT_EQ(records.value(SecondKey(c)), theirs);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(LockStatusFromOtherHandle(SecondKey(c)), 0);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, PairTransactionTest, ::testing::ValuesIn(kChanged),
                         [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace brq::test
