// Channels: refusals, the open statuses and their reports, Stat, close, the
// closing of every channel, the openers and the file-existence question.
#include "records/records_fixture.h"

namespace brq::test {
namespace {

// Paragraph break that separates the parts of every report text the tests compare against.
const QString kPara = QStringLiteral("\r\n\r\n");

// Each test starts with a register file holding the single record "MVS1" and a sign file holding
// "BJÖR", whose record length Stat later reports as 252.
class ChannelTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    CreateRegisterFile({QStringLiteral("MVS1")});
    CreateRecordFile(DataPath(QStringLiteral("SYS\\SYS-SIGN.BTR")), 252, 4, {QStringLiteral("BJÖR")});
  }
  // The mode goes in through the status argument and the call's answer comes back in the same
  // variable. Modes seen here: 0 opens, 1 opens, runs Stat and closes, 2 closes. Answers seen: -1
  // for a refusal, 0 for success, or the engine's status, such as 12.
  qint16 Control(QString name, qint16 mode, qint16 channel) {
    qint16 status = mode;
    ControlFileChannel(name, status, channel);
    return status;
  }
  QString RegisterPath() const { return DataPath(QStringLiteral("BRQ\\BRQ-DATA.BTR")); }
};

// Five refusals: a blank name, channel 0, channel 56, a channel already holding another file, and
// a file already open on another channel. Each one gives -1 and exactly one error box.
TEST_F(ChannelTest, RefusalsComeBeforeTheEngineWithTheirReportAndMinusOne) {
  OpenRegister(2);
  struct Case {
    QString name;
    qint16 channel;
    QString text;
  };
  const Case cases[] = {
      {QStringLiteral("   "), 3, QStringLiteral("För ÖPPNING av DATABASEN finns EJ något REGISTER-namn!") + kPara + "Kanal: 3"},
      {RegisterPath(), 0, QStringLiteral("För ÖPPNING av DATABASEN är KANAL-numret EJ tillåtet!") + kPara + "Kanal: 0"},
      {RegisterPath(), 56, QStringLiteral("För ÖPPNING av DATABASEN är KANAL-numret EJ tillåtet!") + kPara + "Kanal: 56"},
      {DataPath(QStringLiteral("SYS\\SYS-SIGN.BTR")), 2,
       QStringLiteral("Databas ") + DataPath(QStringLiteral("SYS\\SYS-SIGN.BTR")) + " är ÖPPNEN redan!" + kPara + "Kanal: 2"},
      {RegisterPath(), 5, QStringLiteral("Databas ") + RegisterPath() + " är ÖPPNEN redan!" + kPara + "Kanal: 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Clearing the box list for each case makes the size check count only that case's box.
    seams->boxes.seen.clear();
    EXPECT_EQ(Control(c.name, 0, c.channel), -1);
    ASSERT_EQ(seams->boxes.seen.size(), 1u);
    EXPECT_TRUE(LastBoxText().startsWith(c.text)) << LastBoxText().toStdString();
    EXPECT_EQ(LastBoxKind(), KindError);
  }
  // The comparison of names is exact: the same path in other letter case opens.
  EXPECT_EQ(Control(QStringLiteral("D:\\brqdat \\BRQ\\BRQ-DATA.BTR"), 0, 6), 12);
  // A close with a blank name is refused like an open; closing a closed channel needs no engine.
  EXPECT_EQ(Control(QString(), 2, 2), -1);
  // Channel 9 was never opened, so the close answers 0 even with a name that is no file.
  EXPECT_EQ(Control(QStringLiteral("X"), 2, 9), 0);
  // The refused blank-name close left channel 2 open.
  EXPECT_EQ(ChannelTable[2].IsOpen, 1);
}

TEST_F(ChannelTest, OpenTakesLengthsFromStatAndEmptiesLastReadKey) {
  // A stale key is planted so that the open's emptying of LastReadKey can be seen.
  ChannelTable[2].LastReadKey = QStringLiteral("OLD ");
  OpenRegister(2);
  const ChannelEntry& c = ChannelTable[2];
  EXPECT_EQ(c.IsOpen, 1);
  EXPECT_EQ(c.FileName, RegisterPath());
  EXPECT_EQ(c.RecordLength, 51);
  EXPECT_EQ(c.KeyLength, 4);
  // The page size, like the two lengths above, is taken from the engine's Stat of the register
  // file.
  EXPECT_EQ(c.PageSize, 4096);
  EXPECT_EQ(c.LockHeld, 0);
  EXPECT_TRUE(c.LastReadKey.isEmpty());
  EXPECT_TRUE(seams->boxes.seen.empty());

  // Mode 1: open, Stat and close again.
  QString name = DataPath(QStringLiteral("SYS\\SYS-SIGN.BTR"));
  // Mode 1 answers 0 and leaves channel 7 closed, but the channel keeps the record length that
  // Stat gave.
  EXPECT_EQ(Control(name, 1, 7), 0);
  EXPECT_EQ(ChannelTable[7].IsOpen, 0);
  EXPECT_EQ(ChannelTable[7].RecordLength, 252);
}

// Three failing opens on channel 4: a missing file gives 12, a path with ".." gives 11, and a file
// that is not a record file gives 30. Only the status 12 case starts the alarm program.
TEST_F(ChannelTest, EachOpenStatusHasItsReportAndOnlyMissingFileStartsNodlarma) {
  // Plain text content makes the engine reject the file as a record file.
  Write(DataPath(QStringLiteral("BRQ\\FOREIGN.BTR")), "this is not a record file\r\n");
  struct Case {
    QString name;
    qint16 status;
    QString text;
    bool nodlarma;
  };
  const QString missing = DataPath(QStringLiteral("BRQ\\MISSING.BTR"));
  const QString bad = QStringLiteral("D:\\BRQDAT\\..\\BRQ-DATA.BTR");
  const QString foreign = DataPath(QStringLiteral("BRQ\\FOREIGN.BTR"));
  const Case cases[] = {
      {missing, 12, "Filen '" + missing + "' kan EJ öppnas!" + kPara + "Kanal: 4" + kPara +
                        "Se [Status Codes] i PERVASIVE-documentationen!" + kPara + "StatusKod:  12", true},
      {bad, 11, "Filen '" + bad + "' saknas!" + kPara + "Kontrollera ENHET och KATALOG för ÖPPNA-funktionen!" + kPara +
                    "Se [Status Codes] i PERVASIVE-documentationen!" + kPara + "StatusKod:  11", false},
      {foreign, 30, "Filen '" + foreign + "' kan EJ öppnas!" + kPara + "Kontrollera VERSIONEN eller ÅTERSKAPA registret!" +
                        kPara + "Se [Status Codes] i PERVASIVE-documentationen!" + kPara + "StatusKod:  30", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    seams->boxes.seen.clear();
    seams->launcher.starts.clear();
    // The name and status are passed as CallFrame's own fields, so the status is checked in
    // CallFrame.Status after the call.
    CallFrame.FileName = c.name;
    CallFrame.Status = 0;
    ControlFileChannel(CallFrame.FileName, CallFrame.Status, 4);
    EXPECT_EQ(CallFrame.Status, c.status);
    EXPECT_EQ(ChannelTable[4].IsOpen, 0);
    // Only the first box is compared; later boxes may follow it.
    ASSERT_FALSE(seams->boxes.seen.empty());
    EXPECT_TRUE(seams->boxes.seen.front().text.startsWith(c.text)) << seams->boxes.seen.front().text.toStdString();
    if (c.nodlarma) {
      ASSERT_EQ(seams->launcher.starts.size(), 1u);
      EXPECT_EQ(seams->launcher.starts[0].program, Real(QStringLiteral("C:\\WINVENK\\STARTAS\\ERROR\\NODLARMA.EXE")));
    } else {
      EXPECT_TRUE(seams->launcher.starts.empty());
    }
  }
}

// Each opener puts its path in CallFrame.FileName and answers 0 when the file exists, otherwise 1.
// SetUp creates only the register and sign files, so the expectation follows Exists rather than a
// fixed value.
TEST_F(ChannelTest, OpenersBuildTheirPathsAndFailWithResultOne) {
  struct Case {
    void (*open)(qint16, qint16&);
    QString path;
  };
  const Case cases[] = {
      {OpenSignFile, DataPath(QStringLiteral("SYS\\SYS-SIGN.BTR"))},
      {OpenBusinessRegisterFile, RegisterPath()},
      {OpenTextRegisterFile, DataPath(QStringLiteral("BRQ\\BRQ-TEXT.BTR"))},
      {OpenLogFile, DataPath(QStringLiteral("SYS\\SYS-LOGG.BTR"))},
      {OpenSupplierFile, DataPath(QStringLiteral("FZM\\FZM-LRTR.BTR"))},
      {OpenCustomerFile, DataPath(QStringLiteral("GXW\\GXW-KUND.BTR"))},
  };
  // Each opener gets its own channel, from 10 through 15, so no earlier open collides with it.
  qint16 channel = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    ChannelTable[channel].LastReadKey = QStringLiteral("XXXX");
    // Starting from 9 makes a result the opener never wrote fail both expected values.
    qint16 result = 9;
    c.open(channel, result);
    const bool exists = Exists(c.path);
    EXPECT_EQ(result, exists ? 0 : 1);
    EXPECT_EQ(CallFrame.FileName, c.path);
    EXPECT_EQ(ChannelTable[channel].IsOpen, exists ? 1 : 0);
    EXPECT_TRUE(ChannelTable[channel].LastReadKey.isEmpty());
    ++channel;
  }
  // A refusal (-1) is a failed open too.
  qint16 result = 0;
  // Channel 0 is refused with -1, and the opener turns that into 1.
  OpenSignFile(0, result);
  EXPECT_EQ(result, 1);
}

TEST_F(ChannelTest, CloseAllChannelsClosesEveryChannelAndResetsTheEngine) {
  OpenRegister(2);
  qint16 result = 1;
  OpenSignFile(1, result);
  ASSERT_EQ(result, 0);
  // One channel, with the frame's name emptied as a reset leaves it.
  CallFrame.FileName.clear();
  // Closing one channel leaves the sign file on channel 1 open and shows no box.
  CloseChannel(2);
  EXPECT_EQ(ChannelTable[2].IsOpen, 0);
  EXPECT_EQ(ChannelTable[1].IsOpen, 1);
  EXPECT_TRUE(seams->boxes.seen.empty());
  OpenRegister(2);
  // The old position block is kept so the engine can be asked about it after everything is closed.
  const auto oldBlock = ChannelTable[2].PositionBlock;
  // CloseAllChannels raises SuppressEvents while it works; starting at 0 shows the flag is
  // restored.
  SuppressEvents = 0;
  CloseAllChannels();
  for (int n = kFirstChannel; n <= kLastChannel; ++n) {
    EXPECT_EQ(ChannelTable[n].IsOpen, 0) << n;
    EXPECT_TRUE(ChannelTable[n].FileName.isEmpty()) << n;
  }
  EXPECT_EQ(CallFrame.Status, 0);
  EXPECT_EQ(SuppressEvents, 0);  // taken and given back
  // The engine no longer knows the handles.
  auto block = oldBlock;
  std::uint8_t stat[48];
  std::uint32_t length = 32;
  QByteArray key(255, ' ');
  EXPECT_EQ(BTRCALL(15, block.data(), stat, &length, key.data(), 255, 0), 3);
  // Both files open again.
  OpenRegister(2);
  EXPECT_TRUE(seams->boxes.seen.empty());
}

// CallEngine adds a bias for the lock mode to the operation in place. Here lock mode 1 turns 5
// into 205, and the locked read sets LockHeld.
TEST_F(ChannelTest, CallEngineRaisesTheOperationByTheLockBias) {
  OpenRegister(2);
  // CallEngine works from RecordWork, so the channel, block, lengths and padded key must be filled
  // in before the call.
  RecordWork.Channel = 2;
  RecordWork.PositionBlock = ChannelTable[2].PositionBlock;
  RecordWork.KeyLength = 4;
  RecordWork.DataLength = 51;
  RecordWork.PaddedKey = QStringLiteral("MVS1");
  qint16 operation = 5;
  CallEngine(1, operation);
  EXPECT_EQ(operation, 205);
  EXPECT_EQ(CallFrame.Status, 0);
  EXPECT_EQ(ChannelTable[2].LockHeld, 1);
  EXPECT_EQ(RecordBuffer.left(4), QStringLiteral("MVS1"));
}

// GetFileData answers 0 for an existing file, 2 for a valid path with no file, and 1 with a box
// for a name that is not allowed. It also answers 1 once while AbortFlag is set.
TEST_F(ChannelTest, GetFileDataAnswersWhetherTheFileIsThere) {
  const QString present = RegisterPath();
  qint16 result = 9;
  GetFileData(present, result);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(DateLastModified.isEmpty());
  const QString size = FileSize;
  EXPECT_GT(size.toLongLong(), 0);

  GetFileData(DataPath(QStringLiteral("FZM\\FZM-LRTR.BTR")), result);
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(DateCreated.isEmpty());
  EXPECT_TRUE(DateLastAccessed.isEmpty());
  EXPECT_TRUE(DateLastModified.isEmpty());
  // A miss empties the date fields but leaves FileSize as the last file found set it.
  EXPECT_EQ(FileSize, size);  // of the last file found
  EXPECT_TRUE(seams->boxes.seen.empty());

  GetFileData(QStringLiteral("D:\\X"), result);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("Tilldelat FIL-namn 'D:\\X' är EJ tillåtet!")));

  // The raised flag makes the next call answer 1 and clear the flag, so the call after it succeeds
  // again.
  AbortFlag = 1;
  GetFileData(present, result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(AbortFlag, 0);
  GetFileData(present, result);
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace brq::test
