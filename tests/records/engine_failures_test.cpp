// The engine's failure statuses that really occur (disk full, deadlock, a
// failed Stat, a failed close, the engine not started, a failed reset, a
// failed End Transaction), given by a stand-in for the engine entry point:
// each report of the layer letter for letter, what the layer leaves behind,
// and that the program goes on.
#include <functional>

#include "records/engine_standin.h"
#include "records/records_fixture.h"

namespace brq::test {
namespace {

const QString kPara = QStringLiteral("\r\n\r\n");
// The closing paragraphs of every error report at the test clock.
const QString kClosing = QStringLiteral(
    "\r\n\r\nKontakta VENK för HJÄLP enligt SUPPORT-avtalet!\r\n\r\n"
    "Inträffat: 2024-03-05 · 14:07\r\n\r\n"
    "Program: TESTPROG");
const QString kStatusHint = QStringLiteral("Se [Status Codes] i PERVASIVE-documentationen!");

class EngineFailureTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    CreateRegisterFile({QStringLiteral("MVS1       MOMS 25"), QStringLiteral("MVS2       MOMS 12")});
    CreateRecordFile(SignPath(), 252, 4, {QStringLiteral("BJÖR")});
    OpenRegister(2);
  }
  void TearDown() override {
    standIn.reset();
    RecordsFixture::TearDown();
  }
  QString Path() const { return DataPath(QStringLiteral("BRQ\\BRQ-DATA.BTR")); }
  QString SignPath() const { return DataPath(QStringLiteral("SYS\\SYS-SIGN.BTR")); }
  bool InFile(const QString& key) {
    for (const QString& r : Records(Path()))
      if (r.startsWith(key)) return true;
    return false;
  }
  std::unique_ptr<EngineStandIn> standIn = std::make_unique<EngineStandIn>();
};

// The record calls: each engine status with its own text, kind 3, once.
TEST_F(EngineFailureTest, EachRecordCallStatusHasItsReport) {
  struct Case {
    const char* name;
    std::uint16_t operation;  // the engine operation that fails
    std::int16_t status;
    std::function<void(qint16& result)> call;
    QString text;
  };
  const QString db = QStringLiteral("Databas ") + Path();
  const Case cases[] = {
      {"insert, disk full", 2, 18,
       [](qint16& r) {
         ClearRegisterRecord();
         PackRegisterRecord();
         WriteRecord(QStringLiteral("LV01"), 2, 1, 1, r);
       },
       QStringLiteral("Nyckel 'LV01' kan EJ utföra NYSKRIV p.g.a UTRYMME saknas!") + kPara + db},
      {"update, disk full", 3, 18,
       [](qint16& r) {
         ReadRecord(QStringLiteral("MVS1"), 2, 1, 1, r);
         UnpackRegisterRecord();
         PackRegisterRecord();
         WriteRecord(QStringLiteral("MVS1"), 2, 2, 1, r);
       },
       QStringLiteral("Nyckel 'MVS1' kan EJ utföra ÅTERSKRIV p.g.a UTRYMME saknas!") + kPara + db},
      {"get equal, deadlock", 5, 78, [](qint16& r) { ReadRecord(QStringLiteral("MVS1"), 2, 0, 1, r); },
       QStringLiteral("Nyckel 'MVS1' kan EJ utföra LIKA p.g.a TOTAL låsning!") + kPara + db},
      {"get greater, deadlock", 8, 78, [](qint16& r) { ReadNextRecord(QStringLiteral("MVS1"), 2, 1, r); },
       QStringLiteral("Nyckel 'MVS1' kan EJ utföra STÖRRE p.g.a TOTAL låsning!") + kPara + db},
      {"get less than, deadlock", 10, 78, [](qint16& r) { ReadNextRecord(QStringLiteral("MVS2"), 2, 2, r); },
       QStringLiteral("Nyckel 'MVS2' kan EJ utföra MINDRE p.g.a TOTAL låsning!") + kPara + db},
      {"the delete's re-read, deadlock", 5, 78, [](qint16& r) { DeleteRecord(QStringLiteral("MVS1"), 2, 1, r); },
       QStringLiteral("Nyckel 'MVS1' kan EJ utföra ÅTERLÄS p.g.a TOTAL låsning!") + kPara + db},
      {"the delete, record changed", 4, 80, [](qint16& r) { DeleteRecord(QStringLiteral("MVS1"), 2, 1, r); },
       QStringLiteral("Nyckel 'MVS1' kan EJ utföra TABORT p.g.a RECORD-konflikt!") + kPara + db},
      {"get equal, I/O error", 5, 2, [](qint16& r) { ReadRecord(QStringLiteral("MVS1"), 2, 1, 1, r); },
       QStringLiteral("Nyckel 'MVS1' gav STATUS-fel: 2") + kPara + db + QStringLiteral(" · Kanal: 2") + kPara +
           QStringLiteral("Funktion: LIKA · Kod: 205")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seams->boxes.seen.clear();
    AbortFlag = 0;
    standIn->Fail(c.operation, c.status);
    qint16 result = 9;
    c.call(result);
    EXPECT_TRUE(standIn->AllAnswered());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(CallFrame.Status, c.status);
    ASSERT_EQ(seams->boxes.seen.size(), 1u);
    EXPECT_EQ(seams->boxes.seen[0].text, c.text + kClosing);
    EXPECT_EQ(seams->boxes.seen[0].kind, KindError);
    EXPECT_EQ(seams->clipboard.text, c.text + kClosing);
    // The failed call changed nothing, and the next one works.
    EXPECT_EQ(ChannelTable[2].IsOpen, 1);
    UnlockRecord(QStringLiteral("MVS1"), 2, result);
    ReadRecord(QStringLiteral("MVS1"), 2, 0, 1, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seams->boxes.seen.size(), 1u);
  }
  EXPECT_TRUE(InFile(QStringLiteral("MVS1")));
  EXPECT_FALSE(InFile(QStringLiteral("LV01")));
}

// Open, Stat, close and reset: each failure with its report.
TEST_F(EngineFailureTest, EachChannelStatusHasItsReport) {
  const QString sign = SignPath();
  const QString status2 = kPara + kStatusHint + kPara + QStringLiteral("StatusKod:  2");

  // The engine not started, or a record server that takes no more
  // connections: one report of its own, nothing open.
  qint16 result = 9;
  const struct {
    qint16 status;
    QString text;
  } unopened[] = {
      {20, QStringLiteral("För PEVASIVE är DATABAS-motorn EJ startad!")},
      {161, QStringLiteral("För PEVASIVE tar DATABAS-servern EJ emot fler ANSLUTNINGAR!")},
  };
  for (const auto& c : unopened) {
    SCOPED_TRACE(c.status);
    seams->boxes.seen.clear();
    standIn->Fail(0, c.status);
    OpenSignFile(3, result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(CallFrame.Status, c.status);
    EXPECT_EQ(ChannelTable[3].IsOpen, 0);
    ASSERT_EQ(seams->boxes.seen.size(), 1u);
    EXPECT_EQ(seams->boxes.seen[0].text, c.text + kClosing);
  }

  // Another open status.
  seams->boxes.seen.clear();
  standIn->Fail(0, 2);
  OpenSignFile(3, result);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].text,
            QStringLiteral("Filen '") + sign + QStringLiteral("' kan EJ öppnas!") + kPara + QStringLiteral("Kanal: 3") +
                status2 + kClosing);
  EXPECT_TRUE(seams->launcher.starts.empty()) << "only a missing file starts NODLARMA";

  // A failed Stat leaves the file open on its channel; the opener gives 1.
  seams->boxes.seen.clear();
  standIn->Fail(15, 2);
  OpenSignFile(3, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ChannelTable[3].IsOpen, 1);
  EXPECT_EQ(ChannelTable[3].FileName, sign);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Filen '") + sign + QStringLiteral("' ger EJ status!") + kPara +
                                           QStringLiteral("Kanal: 3") + status2 + kClosing);

  // A failed close keeps the channel open and names the close's status.
  seams->boxes.seen.clear();
  standIn->Fail(1, 2);
  CloseChannel(3);
  EXPECT_EQ(CallFrame.Status, 2);
  EXPECT_EQ(ChannelTable[3].IsOpen, 1);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Filen '") + sign + QStringLiteral("' kan EJ stängas!") + kPara +
                                           QStringLiteral("Kanal: 3") + status2 + kClosing);

  // The exit closes what is left open, without a word.
  seams->boxes.seen.clear();
  CloseAllChannels();
  EXPECT_EQ(ChannelTable[3].IsOpen, 0);
  EXPECT_EQ(ChannelTable[2].IsOpen, 0);
  EXPECT_TRUE(seams->boxes.seen.empty());

  // A failed reset.
  standIn->Fail(28, 2);
  ResetEngineClient();
  EXPECT_EQ(CallFrame.Status, 2);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].text,
            QStringLiteral("Funktionen RESET av MICRO-kernel KLIENT/SERVER kan EJ utföras!") + status2 + kClosing);

  // The engine not started at the reset.
  seams->boxes.seen.clear();
  standIn->Fail(28, 20);
  ResetEngineClient();
  EXPECT_EQ(CallFrame.Status, 20);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("För PEVASIVE är DATABAS-motorn EJ startad!") + kClosing);
  EXPECT_TRUE(standIn->AllAnswered());
}

// Mode 1 (open, Stat, close): a close that fails after a good Stat reports
// the close's own status, and returns it.
TEST_F(EngineFailureTest, ACheckOpenWhoseCloseFailsReportsTheClosesStatus) {
  standIn->Fail(1, 85);
  CallFrame.FileName = SignPath();
  CallFrame.Status = 1;
  ControlFileChannel(CallFrame.FileName, CallFrame.Status, 7);
  EXPECT_EQ(CallFrame.Status, 85);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Filen '") + SignPath() + QStringLiteral("' kan EJ stängas!") +
                                           kPara + QStringLiteral("Kanal: 7") + kPara + kStatusHint + kPara +
                                           QStringLiteral("StatusKod:  85") + kClosing);
}

// A failed End Transaction: the engine has rolled the transaction back and
// dropped its locks. One report; the caller's Abort has nothing left to undo
// and shows nothing; the channel is ready for the next transaction.
TEST_F(EngineFailureTest, AFailedEndTransactionIsReportedOnceAndLeavesNoTransaction) {
  for (const std::int16_t status : {std::int16_t{18}, std::int16_t{2}}) {
    SCOPED_TRACE(status);
    seams->boxes.seen.clear();
    qint16 result = 9;
    BeginTransaction(2, result);
    ASSERT_EQ(result, 0);
    ClearRegisterRecord();
    PackRegisterRecord();
    WriteRecord(QStringLiteral("LV01"), 2, 1, 1, result);
    ASSERT_EQ(result, 0);
    ReadRecord(QStringLiteral("MVS1"), 2, 1, 1, result);
    ASSERT_EQ(result, 0);
    // What the engine does on such a failure: the transaction rolled back.
    standIn->Fail(20, status, [](void* block) {
      std::uint32_t length = 0;
      BTRCALL(21, block, nullptr, &length, nullptr, 0, 0);
    });
    EndTransaction(2, result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ChannelTable[2].InTransaction, 0);
    ASSERT_EQ(seams->boxes.seen.size(), 1u);
    EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Nyckel '' gav STATUS-fel:") + StrNum(status) + kPara +
                                             QStringLiteral("Databas ") + Path() + QStringLiteral(" · Kanal: 2") +
                                             kPara + QStringLiteral("Funktion: SLUTFÖR · Kod: 20") + kClosing);
    AbortTransaction(2, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seams->boxes.seen.size(), 1u) << "no second box";
    EXPECT_FALSE(InFile(QStringLiteral("LV01")));
    // The next transaction begins and ends.
    BeginTransaction(2, result);
    EXPECT_EQ(result, 0);
    EndTransaction(2, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seams->boxes.seen.size(), 1u);
  }
}

}  // namespace
}  // namespace brq::test
