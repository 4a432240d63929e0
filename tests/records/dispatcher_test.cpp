// The dispatcher and the entry points on a real register file: results,
// statuses, LastKey, the update tests, the delete with its re-read, a second
// process holding a lock, transactions and the refused second call.
#include <cstring>

#include "records/records_fixture.h"
#include "tests/support/lockholder.h"

namespace brq::test {
namespace {

const QString kPara = QStringLiteral("\r\n\r\n");

QString Rec(const QString& key, const QString& text) {
  return (key + QStringLiteral("       ") + QStringLiteral("     ") + text.leftJustified(20, QLatin1Char(' ')))
      .leftJustified(51, QLatin1Char(' '));
}

class DispatcherTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    CreateRegisterFile({Rec("MVS1", "MOMS 25"), Rec("MVS2", "MOMS 12"), Rec("RK01", "RÄNTA"), Rec("RK02", "REFERENS")});
    OpenRegister(2);
  }
  QString Path() const { return DataPath(QStringLiteral("BRQ\\BRQ-DATA.BTR")); }
  QString FileRecord(const QString& key) {
    for (const QString& r : Records(Path()))
      if (r.startsWith(key)) return r;
    return QString();
  }
  // Reads a record with the lock and unpacks it, as a window opens a record for change.
  void OpenForChange(const QString& key, qint16 lockMode = 1) {
    qint16 result = 9;
    ReadRecord(key, 2, lockMode, 1, result);
    ASSERT_EQ(result, 0);
    UnpackRegisterRecord();
  }
};

TEST_F(DispatcherTest, ReadsAndStepsGiveResultsAndTheKeys) {
  qint16 result = 9;
  ReadRecord(QStringLiteral("MVS2"), 2, 0, 0, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(RecordBuffer.left(51), Rec("MVS2", "MOMS 12"));
  EXPECT_EQ(RecordBuffer.size(), kRecordBufferSize);
  EXPECT_EQ(ChannelTable[2].LastKey, QStringLiteral("MVS2"));
  EXPECT_EQ(ChannelTable[2].LockHeld, 0);

  // A short key is filled with blanks; get greater returns the next key.
  ReadNextRecord(QStringLiteral("MVS"), 2, 1, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(CallFrame.Key, QStringLiteral("MVS1"));
  EXPECT_EQ(ChannelTable[2].LastKey, QStringLiteral("MVS1"));
  ReadNextRecord(QStringLiteral("RK01"), 2, 2, result);
  EXPECT_EQ(CallFrame.Key, QStringLiteral("MVS2"));
  // Past the end: 1 without a message.
  ReadNextRecord(QStringLiteral("RK02"), 2, 1, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(CallFrame.Status, 9);

  // A missing key: silent with message flag 0, the requested key still recorded.
  ReadRecord(QStringLiteral("XX"), 2, 0, 0, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(CallFrame.Status, 4);
  EXPECT_EQ(ChannelTable[2].LastKey, QStringLiteral("XX  "));
  EXPECT_TRUE(seams->boxes.seen.empty());
  ReadRecord(QStringLiteral("XX"), 2, 0, 1, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(LastBoxText(), QStringLiteral("Angiven DATA-nyckel SAKNAS som DATABAS-nyckel!") + kPara +
                               QStringLiteral("Nyckel: XX··") + kPara + QStringLiteral("Databas ") + Path());
  EXPECT_EQ(LastBoxKind(), KindWarning);
}

TEST_F(DispatcherTest, InsertUpdateAndDeleteChangeTheFile) {
  qint16 result = 9;
  // Insert: the key is written over the first characters of the packed record.
  ClearRegisterRecord();
  CurrentRegister.Text = QStringLiteral("NY POST");
  PackRegisterRecord();
  WriteRecord(QStringLiteral("MVS5"), 2, 1, 1, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(FileRecord("MVS5"), Rec("MVS5", "NY POST"));
  EXPECT_EQ(ChannelTable[2].LastKey, QStringLiteral("MVS5"));
  // Again: the duplicate warning with message flag 1.
  WriteRecord(QStringLiteral("MVS5"), 2, 1, 1, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(CallFrame.Status, 5);
  EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("Angiven DATA-nyckel FINNS redan SKAPAD som DATABAS-nyckel!")));

  // Update after a locked read: no message, the lock is gone afterwards.
  seams->boxes.seen.clear();
  OpenForChange(QStringLiteral("MVS1"));
  EXPECT_EQ(ChannelTable[2].LockHeld, 1);
  CurrentRegister.Text = QStringLiteral("ÄNDRAD");
  PackRegisterRecord();
  WriteRecord(QStringLiteral("MVS1"), 2, 2, 1, result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(seams->boxes.seen.empty());
  EXPECT_EQ(ChannelTable[2].LockHeld, 0);
  EXPECT_EQ(FileRecord("MVS1"), Rec("MVS1", "ÄNDRAD"));

  // Update after a plain read: the warning, and the update is made.
  OpenForChange(QStringLiteral("MVS2"), 0);
  CurrentRegister.Text = QStringLiteral("UTAN LÅS");
  PackRegisterRecord();
  WriteRecord(QStringLiteral("MVS2"), 2, 2, 1, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(LastBoxText(), QStringLiteral("Nyckel 'MVS2' har EJ en LÅSNING utförts!") + kPara + QStringLiteral("Databas ") + Path());
  EXPECT_EQ(LastBoxKind(), KindWarning);
  EXPECT_EQ(FileRecord("MVS2"), Rec("MVS2", "UTAN LÅS"));

  // Delete with its locked re-read.
  DeleteRecord(QStringLiteral("MVS5"), 2, 1, result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(FileRecord("MVS5").isEmpty());
  EXPECT_EQ(ChannelTable[2].LockHeld, 0);
  DeleteRecord(QStringLiteral("MVS5"), 2, 1, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(CallFrame.Status, 4);
  EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("Angiven DATA-nyckel SAKNAS som DATABAS-nyckel!")));

  // A failed delete gives the lock of the record open for change back.
  OpenForChange(QStringLiteral("MVS1"));
  DeleteRecord(QStringLiteral("MVS9"), 2, 0, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(CallFrame.Status, 4);
  LockHolder other(Path(), QStringLiteral("MVS1"));
  EXPECT_EQ(other.answer(), QStringLiteral("LOCKED"));
}

TEST_F(DispatcherTest, AnUpdateOfAnotherKeyThanTheOneReadIsRefused) {
  OpenForChange(QStringLiteral("MVS1"));
  PackRegisterRecord();
  qint16 result = 9;
  const QString before = FileRecord("MVS2");
  WriteRecord(QStringLiteral("MVS2"), 2, 2, 1, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(CallFrame.Status, -1);
  EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("Nyckel 'MVS2' ger BUFFERT-fel!") + kPara +
                                       QStringLiteral("Buffert: MVS1") + kPara + QStringLiteral("Record: MVS1") +
                                       kPara + QStringLiteral("Nyckel: MVS1") + kPara + QStringLiteral("Databas ") + Path()))
      << LastBoxText().toStdString();
  EXPECT_EQ(FileRecord("MVS2"), before);
  // The failed write gave the record's lock back.
  EXPECT_EQ(ChannelTable[2].LockHeld, 0);
  LockHolder other(Path(), QStringLiteral("MVS1"));
  EXPECT_EQ(other.answer(), QStringLiteral("LOCKED"));

  // Without any read since the open the update is refused too.
  qint16 status = 1;
  CloseChannel(2);
  OpenRegister(2);
  WriteRecord(QStringLiteral("MVS1"), 2, 2, 1, result);
  EXPECT_EQ(result, 1);
  (void)status;
  EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("För ÅTERSKRIV är LÄSNING av DATABAS-posten EJ utförd!")));
}

// Another handle on the same file (as another program has it) rewrites a
// record after this program read it without a lock: the update meets the
// engine's conflict, shows the layer's failure message and writes nothing.
TEST_F(DispatcherTest, AnUpdateOfARecordChangedSinceItWasReadGivesTheConflictMessage) {
  std::uint8_t block[128];
  std::memset(block, ' ', sizeof block);
  QByteArray path = ToCp1252(Path()).leftJustified(255, ' ');
  std::uint32_t length = 0;
  ASSERT_EQ(BTRCALL(0, block, nullptr, &length, path.data(), 255, 0), 0);

  OpenForChange(QStringLiteral("MVS2"), 0);
  QByteArray record(51, ' ');
  QByteArray key("MVS2");
  length = 51;
  ASSERT_EQ(BTRCALL(5, block, record.data(), &length, key.data(), 4, 0), 0);
  record.replace(16, 5, "ANNAN");
  ASSERT_EQ(BTRCALL(3, block, record.data(), &length, key.data(), 4, 0), 0);
  ASSERT_EQ(BTRCALL(1, block, nullptr, &length, nullptr, 0, 0), 0);

  CurrentRegister.Text = QStringLiteral("MIN");
  PackRegisterRecord();
  seams->boxes.seen.clear();
  qint16 result = 9;
  WriteRecord(QStringLiteral("MVS2"), 2, 2, 1, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(CallFrame.Status, 80);
  ASSERT_EQ(seams->boxes.seen.size(), 2u);  // no lock held, then the conflict
  EXPECT_EQ(seams->boxes.seen[0].kind, KindWarning);
  EXPECT_TRUE(seams->boxes.seen[1].text.startsWith(QStringLiteral("Nyckel 'MVS2' kan EJ utföra ÅTERSKRIV p.g.a RECORD-konflikt!") +
                                                   kPara + QStringLiteral("Databas ") + Path() + kPara))
      << seams->boxes.seen[1].text.toStdString();
  EXPECT_EQ(seams->boxes.seen[1].kind, KindError);
  EXPECT_EQ(FileRecord("MVS2").mid(16, 20), QStringLiteral("ANNAN12").leftJustified(20, QLatin1Char(' ')));
}

TEST_F(DispatcherTest, UnlockReleasesTheLockForOtherPrograms) {
  qint16 result = 9;
  UnlockRecord(QStringLiteral("MVS1"), 2, result);  // no lock held: nothing to do
  EXPECT_EQ(result, 0);
  OpenForChange(QStringLiteral("MVS1"));
  {
    LockHolder other(Path(), QStringLiteral("MVS1"));
    EXPECT_EQ(other.answer(), QStringLiteral("FAILED 84"));
  }
  AbortFlag = 1;
  UnlockRecord(QStringLiteral("MVS1"), 2, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(AbortFlag, 0);
  EXPECT_EQ(ChannelTable[2].LockHeld, 0);
  LockHolder other(Path(), QStringLiteral("MVS1"));
  EXPECT_EQ(other.answer(), QStringLiteral("LOCKED"));
  other.Release();

  // A plain read after the locked one: the engine still holds the lock, and
  // the unlock gives it back all the same.
  OpenForChange(QStringLiteral("MVS1"));
  ReadRecord(QStringLiteral("MVS2"), 2, 0, 0, result);
  EXPECT_EQ(ChannelTable[2].LockHeld, 0);
  {
    LockHolder still(Path(), QStringLiteral("MVS1"));
    EXPECT_EQ(still.answer(), QStringLiteral("FAILED 84"));
  }
  UnlockRecord(QStringLiteral("MVS1"), 2, result);
  EXPECT_EQ(result, 0);
  LockHolder after(Path(), QStringLiteral("MVS1"));
  EXPECT_EQ(after.answer(), QStringLiteral("LOCKED"));
}

TEST_F(DispatcherTest, ALockedRecordIsRetriedUntilTheOtherProgramLetsGo) {
  LockHolder other(Path(), QStringLiteral("RK01"));
  ASSERT_EQ(other.answer(), QStringLiteral("LOCKED"));
  // The first box is answered ST&ÄNG while the record is still held, the second
  // after the other program has let go.
  seams->boxes.Then(QStringLiteral("CmdExit")).Then(QStringLiteral("CmdExit"), [&](QWidget*) { other.Release(); });
  qint16 result = 9;
  ReadRecord(QStringLiteral("RK01"), 2, 1, 0, result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(seams->boxes.seen.size(), 2u);
  for (const BoxSeen& seen : seams->boxes.seen) {
    EXPECT_EQ(seen.text, QStringLiteral("Nyckel 'RK01' är LÅST av ANNAT program!") + kPara + QStringLiteral("Databas ") + Path());
    EXPECT_EQ(seen.kind, KindError);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("CmdExit")});
  }
  EXPECT_EQ(RecordBuffer.left(51), Rec("RK01", "RÄNTA"));
  EXPECT_EQ(ChannelTable[2].LockHeld, 1);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(DispatcherTest, TheRetriedRequestIsTheCallersOwnRecord) {
  OpenForChange(QStringLiteral("RK02"), 0);
  CurrentRegister.Text = QStringLiteral("MIN ÄNDRING");
  PackRegisterRecord();
  LockHolder other(Path(), QStringLiteral("RK02"));
  ASSERT_EQ(other.answer(), QStringLiteral("LOCKED"));
  // While the box is open something else fills the record buffer; the retry
  // still writes the caller's record.
  // The update warns that no lock is held, meets the other program's lock,
  // and after the retry warns again.
  const auto overwrite = [](QWidget*) { RecordBuffer.replace(0, 51, Rec("MVS1", "ANNAT")); };
  seams->boxes.Then(QStringLiteral("CmdExit"), overwrite)
      .Then(QStringLiteral("CmdExit"), [&](QWidget* box) {
        overwrite(box);
        other.Release();
      })
      .Then(QStringLiteral("CmdExit"), overwrite);
  qint16 result = 9;
  WriteRecord(QStringLiteral("RK02"), 2, 2, 0, result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(seams->boxes.seen.size(), 3u);
  EXPECT_TRUE(seams->boxes.seen[1].text.startsWith(QStringLiteral("Nyckel 'RK02' är LÅST av ANNAT program!")));
  EXPECT_EQ(seams->boxes.unexpected, 0);
  EXPECT_EQ(FileRecord("RK02"), Rec("RK02", "MIN ÄNDRING"));
  EXPECT_EQ(FileRecord("MVS1"), Rec("MVS1", "MOMS 25"));
}

TEST_F(DispatcherTest, ADeleteMeetingALockStartsAgainWithItsReRead) {
  LockHolder other(Path(), QStringLiteral("MVS2"));
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget*) { other.Release(); });
  qint16 result = 9;
  DeleteRecord(QStringLiteral("MVS2"), 2, 1, result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(FileRecord("MVS2").isEmpty());
  EXPECT_EQ(seams->boxes.seen.size(), 1u);
}

TEST_F(DispatcherTest, GivingUpALockedReadGivesTwoAndStopsFurtherCalls) {
  LockHolder other(Path(), QStringLiteral("MVS1"));
  seams->boxes.Then(QStringLiteral("CmdBryt"));
  qint16 result = 9;
  ReadRecord(QStringLiteral("MVS1"), 2, 2, 0, result);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(CallFrame.Status, 84);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].kind, KindLocked);
  EXPECT_EQ(AbortFlag, 1);
  // While AbortFlag is 1 the entry points make no call and give 1.
  CallFrame.Status = 77;
  for (int i = 0; i < 3; ++i) {
    result = 0;
    if (i == 0) ReadRecord(QStringLiteral("MVS2"), 2, 0, 0, result);
    if (i == 1) WriteRecord(QStringLiteral("MVS2"), 2, 1, 0, result);
    if (i == 2) DeleteRecord(QStringLiteral("MVS2"), 2, 0, result);
    EXPECT_EQ(result, 1) << i;
    EXPECT_EQ(CallFrame.Status, 77) << i;
  }
  ReadNextRecord(QString(), 2, 1, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(CallFrame.Status, 77);
  EXPECT_FALSE(FileRecord("MVS2").isEmpty());
}

TEST_F(DispatcherTest, BadParametersAndRefusalsAreReported) {
  struct Case {
    std::function<void(qint16&)> call;
    QString text;
  };
  const QString head = QStringLiteral("Modulen BTRSUBIO för DATABASANROP får FELAKTIG parameter!") + kPara;
  const Case cases[] = {
      {[](qint16& r) { ReadRecord(QStringLiteral("MVS1"), 2, 3, 0, r); },
       head + QStringLiteral("Funktion: LÄSER · Kanal: 2 · Typen: 3 · Koden: 0")},
      {[](qint16& r) { ReadNextRecord(QStringLiteral("MVS1"), 2, 0, r); },
       head + QStringLiteral("Funktion: NÄSTA · Kanal: 2 · Typen: 0 · Koden: 0")},
      {[](qint16& r) { DeleteRecord(QStringLiteral("MVS1"), 2, 2, r); },
       head + QStringLiteral("Funktion: TABORT · Kanal: 2 · Typen: 0 · Koden: 2")},
      {[](qint16& r) { WriteRecord(QStringLiteral("MVS1"), 2, 3, 0, r); },
       head + QStringLiteral("Funktion: SKRIVER · Kanal: 2 · Typen: 3 · Koden: 0")},
      {[](qint16& r) { ReadRecord(QStringLiteral("MVS12"), 2, 0, 0, r); },
       QStringLiteral("Nyckel 'MVS12' har FEL längd!") + kPara + QStringLiteral("Databas ") +
           DataPath(QStringLiteral("BRQ\\BRQ-DATA.BTR")) + kPara + QStringLiteral("Längd: 4 · Läser: 5 · Kanal: 2")},
      {[](qint16& r) { ReadRecord(QStringLiteral("MVS1"), 3, 0, 0, r); },
       QStringLiteral("För KANALEN har EJ någon ÖPPNING utförts!") + kPara + QStringLiteral("Kanal: 3")},
      {[](qint16& r) { ReadRecord(QStringLiteral("MVS1"), 56, 0, 0, r); },
       QStringLiteral("Kanal: 56 är FEL för DATABAS-registret!")},
      // Any other engine status: an insert cannot take a lock (engine status 1).
      {[](qint16& r) {
         CallFrame.Key = QStringLiteral("LV9");
         CallFrame.Status = -2;
         ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, 2, 0);
         r = CallFrame.Status == 1 ? 1 : 0;
       },
       QStringLiteral("Nyckel 'LV9' gav STATUS-fel: 1") + kPara + QStringLiteral("Databas ") +
           DataPath(QStringLiteral("BRQ\\BRQ-DATA.BTR")) + QStringLiteral(" · Kanal: 2") + kPara +
           QStringLiteral("Funktion: NYSKRIV · Kod: 202")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    seams->boxes.seen.clear();
    qint16 result = 0;
    c.call(result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(seams->boxes.seen.size(), 1u);
    EXPECT_TRUE(LastBoxText().startsWith(c.text)) << LastBoxText().toStdString();
  }
  // Codes outside the table; for codes 5 and above the buffer is already blank.
  for (qint16 code : {1, 6, 27}) {
    seams->boxes.seen.clear();
    RecordBuffer.fill(QLatin1Char('x'));
    CallFrame.Key = QStringLiteral("MVS1");
    CallFrame.Status = code;
    ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, 2, 0);
    EXPECT_EQ(CallFrame.Status, -1);
    EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("Koden") + StrNum(code) + QStringLiteral(" är EJ tillåtet BTRWRARD-anrop!")));
    EXPECT_EQ(RecordBuffer.left(5), code >= 5 ? QStringLiteral("     ") : QStringLiteral("xxxxx"));
  }
}

// Reads and steps fill the record buffer in place: the record, then blanks
// to the buffer's full size whatever it held before; a copy taken before the
// call keeps what it held, and a read that finds nothing leaves blanks.
TEST_F(DispatcherTest, AReadGivesTheRecordAndBlanksAndLeavesEarlierCopiesAlone) {
  const QString blanks(kRecordBufferSize - 51, QLatin1Char(' '));
  struct Case {
    const char* name;
    std::function<void(qint16&)> call;
    QString record;
  };
  const Case cases[] = {
      {"read", [](qint16& r) { ReadRecord(QStringLiteral("MVS2"), 2, 0, 0, r); }, Rec("MVS2", "MOMS 12")},
      {"step", [](qint16& r) { ReadNextRecord(QStringLiteral("MVS1"), 2, 1, r); }, Rec("MVS2", "MOMS 12")},
      {"locked read", [](qint16& r) { ReadRecord(QStringLiteral("MVS1"), 2, 1, 0, r); }, Rec("MVS1", "MOMS 25")},
      {"nothing found", [](qint16& r) { ReadRecord(QStringLiteral("MVS9"), 2, 0, 0, r); }, QString(51, QLatin1Char(' '))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int size : {kRecordBufferSize, 60, kRecordBufferSize + 10}) {
      RecordBuffer = QString(size, QLatin1Char('x'));
      const QString before = RecordBuffer;
      qint16 result = 9;
      c.call(result);
      EXPECT_EQ(RecordBuffer.size(), kRecordBufferSize);
      EXPECT_EQ(RecordBuffer.left(51), c.record);
      EXPECT_EQ(RecordBuffer.mid(51), blanks);
      EXPECT_EQ(before, QString(size, QLatin1Char('x')));
      UnlockRecord(QString(), 2, result);
    }
  }
}

TEST_F(DispatcherTest, ASecondRecordCallWhileOneIsUnderWayIsRefused) {
  LockHolder other(Path(), QStringLiteral("MVS1"));
  qint16 inner = 9;
  QString innerText;
  seams->boxes.Then(QStringLiteral("CmdExit"), [&](QWidget*) {
    EXPECT_EQ(RecordCallInProgress, 1);
    QString key = QStringLiteral("MVS2");
    qint16 status = 5;
    ExecuteRecordOperation(key, status, 2, 0);
    inner = status;
    other.Release();
  });
  qint16 result = 9;
  ReadRecord(QStringLiteral("MVS1"), 2, 1, 0, result);
  EXPECT_EQ(inner, -1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(RecordBuffer.left(51), Rec("MVS1", "MOMS 25"));
  EXPECT_EQ(RecordCallInProgress, 0);
  ASSERT_EQ(seams->boxes.seen.size(), 2u);
  EXPECT_TRUE(seams->boxes.seen[1].text.startsWith(QStringLiteral("För DATABASEN pågår redan ett ANROP!")));
}

TEST_F(DispatcherTest, ARecordCallFromAnEventDuringAYieldChangesNothingOfTheRequestUnderWay) {
  // A read with the lock yields three times (before the call frame is filled,
  // after the engine call, on return); a delete four (two engine calls).
  struct Case {
    bool remove;
    int yields;
  };
  const Case cases[] = {{false, 1}, {false, 2}, {false, 3}, {true, 1}, {true, 2}, {true, 3}, {true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.remove ? "delete, yield " : "read, yield ") + std::to_string(c.yields));
    qint16 result = 9;
    const QString key = c.remove ? QStringLiteral("LV0") + QString::number(c.yields) : QStringLiteral("MVS1");
    if (c.remove) {
      ClearRegisterRecord();
      PackRegisterRecord();
      WriteRecord(key, 2, 1, 1, result);
      ASSERT_EQ(result, 0);
    }
    seams->boxes.seen.clear();
    qint16 innerResult = 9;
    EventAtYield event(c.yields, [&] { ReadRecord(QStringLiteral("MVS2"), 2, 0, 0, innerResult); });
    if (c.remove)
      DeleteRecord(key, 2, 1, result);
    else
      ReadRecord(key, 2, 2, 1, result);
    ASSERT_TRUE(event.ran);

    // The request under way did what its caller asked, and says so.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CallFrame.Status, 0);
    EXPECT_EQ(CallFrame.Key, key);
    EXPECT_EQ(CallFrame.Channel, 2);
    EXPECT_FALSE(FileRecord(QStringLiteral("MVS2")).isEmpty());
    if (c.remove) {
      EXPECT_TRUE(FileRecord(key).isEmpty());
    } else {
      EXPECT_EQ(RecordBuffer.left(51), Rec("MVS1", "MOMS 25"));
      EXPECT_EQ(ChannelTable[2].LockHeld, 1);
      UnlockRecord(key, 2, result);
    }
    // The event's own call: made before the request had begun, refused while it was under way.
    if (event.duringRequest) {
      EXPECT_EQ(innerResult, 1);
      ASSERT_EQ(seams->boxes.seen.size(), 1u);
      EXPECT_TRUE(seams->boxes.seen[0].text.startsWith(QStringLiteral("För DATABASEN pågår redan ett ANROP!") + kPara +
                                                       QStringLiteral("Kanal: 2")));
    } else {
      EXPECT_EQ(c.yields, 1);
      EXPECT_EQ(innerResult, 0);
      EXPECT_TRUE(seams->boxes.seen.empty());
    }
  }
}

TEST_F(DispatcherTest, TransactionsWriteAllOrNothing) {
  qint16 result = 9;
  ClearRegisterRecord();
  PackRegisterRecord();
  BeginTransaction(2, result);
  ASSERT_EQ(result, 0);
  WriteRecord(QStringLiteral("LV01"), 2, 1, 1, result);
  EXPECT_EQ(result, 0);
  AbortTransaction(2, result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(FileRecord("LV01").isEmpty());

  BeginTransaction(2, result);
  WriteRecord(QStringLiteral("LV01"), 2, 1, 1, result);
  WriteRecord(QStringLiteral("LV02"), 2, 1, 1, result);
  EndTransaction(2, result);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(FileRecord("LV01").isEmpty());
  EXPECT_FALSE(FileRecord("LV02").isEmpty());
  EXPECT_TRUE(seams->boxes.seen.empty());
  // Ending a transaction that is not open is reported.
  EndTransaction(2, result);
  EXPECT_EQ(result, 1);
}

TEST_F(DispatcherTest, ALockInsideATransactionAbortsItWithoutWaiting) {
  LockHolder other(Path(), QStringLiteral("RK01"));
  qint16 result = 9;
  ClearRegisterRecord();
  PackRegisterRecord();
  BeginTransaction(2, result);
  WriteRecord(QStringLiteral("LV07"), 2, 1, 1, result);
  ASSERT_EQ(result, 0);
  ReadRecord(QStringLiteral("RK01"), 2, 1, 0, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(CallFrame.Status, 84);
  ASSERT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(seams->boxes.seen[0].text,
            QStringLiteral("Nyckel 'RK01' är LÅST av ANNAT program!") + kPara + QStringLiteral("Databas ") + Path());
  EXPECT_EQ(ChannelTable[2].InTransaction, 0);
  EXPECT_TRUE(FileRecord("LV07").isEmpty());
  // The caller's own abort after the failed read has nothing left to undo and
  // reports nothing more.
  AbortTransaction(2, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(seams->boxes.seen.size(), 1u);
  // Ending it is still reported: the writes it held are gone.
  EndTransaction(2, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(seams->boxes.seen.size(), 2u);
}

TEST_F(DispatcherTest, CheckChannelFileStopsTheProgramOnAnotherFile) {
  // The name is searched in the upper-cased path.
  ChannelTable[3].IsOpen = 1;
  ChannelTable[3].FileName = QStringLiteral("D:\\BRQDAT \\SYS\\sys-sign.btr");
  AbortFlag = 1;
  CheckChannelFile(3, QStringLiteral("SYS-SIGN.BTR"));
  EXPECT_EQ(AbortFlag, 0);
  ChannelTable[3] = ChannelEntry{};

  BaseCaption = QStringLiteral("TESTPROG · BJÖR · 2022-10-16");
  EXPECT_THROW(CheckChannelFile(2, QStringLiteral("SYS-SIGN.BTR")), ProgramEnded);
  ASSERT_FALSE(seams->boxes.seen.empty());
  EXPECT_TRUE(seams->boxes.seen[0].text.startsWith(QStringLiteral("Kanal: 2 är FEL för SYS-SIGN.BTR-registret!")));
  ASSERT_EQ(seams->launcher.starts.size(), 1u);
  EXPECT_EQ(seams->launcher.starts[0].program, Real(QStringLiteral("C:\\WINVENK\\STARTAS\\WORKS\\HALTOMAT.EXE")));
  EXPECT_TRUE(seams->clipboard.text.startsWith(BaseCaption + kPara + QStringLiteral("Kanal: 2 är FEL")));
  EXPECT_EQ(ChannelTable[2].IsOpen, 0);
}

}  // namespace
}  // namespace brq::test
