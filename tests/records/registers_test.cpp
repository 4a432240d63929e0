// The program's business-register and user records on real files: round
// trips through the engine, the read-by-code routines, the user's record, the
// menu's write and the rights check as the windows call it.
#include "records/records_fixture.h"
#include "sub/registerwalk.h"
#include "sub/vbstr.h"

namespace brq::test {
namespace {

// Paragraph break placed between the parts of a message box text; the expected texts below join
// their parts with it.
const QString kPara = QStringLiteral("\r\n\r\n");

// A user record of 252 columns: sign, name, the three Allow flags, the first
// system slot, and flags that the normaliser would change (kept in the file).
QString SignLine(const QString& sign, const QString& allow, const QString& slot, const QString& right) {
  // Columns 1-4 hold the sign padded with blanks and columns 5-8 hold "Namn", all padded to 42.
  // leftJustified never truncates, so each argument must fit its width or every later column
  // shifts.
  QString r = (sign.leftJustified(4, QLatin1Char(' ')) + QStringLiteral("Namn")).leftJustified(42, QLatin1Char(' '));
  // With a three-character allow string, the flags take columns 43-45, the system slot 46-75 and
  // the rights 76-85.
  r += allow + slot.leftJustified(30, QLatin1Char(' ')) + right.leftJustified(10, QLatin1Char(' '));
  r = r.leftJustified(88, QLatin1Char(' ')) + QStringLiteral("x");     // 89 menu-text flag, not J/N
  r = r.leftJustified(120, QLatin1Char(' ')) + QStringLiteral("20220101JJJx?");  // 121-133
  r = r.leftJustified(141, QLatin1Char(' ')) + QStringLiteral("N");   // 142 help flag
  // The string is already 142 long here, so the sign-in stamp starts right at column 143 with no
  // padding.
  r = r.leftJustified(142, QLatin1Char(' ')) + QStringLiteral("202210160800");   // sign-in
  r = r.leftJustified(199, QLatin1Char(' ')) + QStringLiteral("N");   // 200
  // The non-ASCII tail at index 244 shows whether the last columns survive reading and writing
  // unchanged; index 251 stays blank.
  r = r.leftJustified(244, QLatin1Char(' ')) + QStringLiteral("ÅÄÖ·END");
  return r.leftJustified(252, QLatin1Char(' '));
}

// OpenSign asserts that the user file opened on channel 1, so later steps never run against a
// closed channel.
class RegisterTest : public RecordsFixture {
 protected:
  QString SignPath() const { return DataPath(QStringLiteral("SYS\\SYS-SIGN.BTR")); }
  QString RegisterPath() const { return DataPath(QStringLiteral("BRQ\\BRQ-DATA.BTR")); }
  void OpenSign() {
    qint16 result = 9;
    OpenSignFile(1, result);
    ASSERT_EQ(result, 0);
  }
};

TEST_F(RegisterTest, ALongerRegisterRecordRoundTripsByteForByte) {
  const QString stored = QStringLiteral("VKDE11.4520EUR2JTYSKLAND            2DEBJÖR20221016· längre än 51 Å");
  // The file's record length is 70, which is 19 more than the 51 columns of the standard register,
  // so the round trip shows that the layer keeps columns it does not unpack.
  CreateRecordFile(RegisterPath(), 70, 4, {stored});
  OpenRegister(2);
  qint16 result = 9;
  ReadRecord(QStringLiteral("VKDE"), 2, 1, 1, result);
  ASSERT_EQ(result, 0);
  UnpackRegisterRecord();
  EXPECT_EQ(ChannelTable[2].LastReadKey, QStringLiteral("VKDE"));
  EXPECT_EQ(CurrentRegister.Text.str(), QStringLiteral("TYSKLAND            "));
  EXPECT_EQ(CurrentRegister.K2.str(), QStringLiteral("DE"));
  PackRegisterRecord();
  WriteRecord(QStringLiteral("VKDE"), 2, 2, 1, result);
  EXPECT_EQ(result, 0);
  // The export pads the stored text to 70 with blanks, as CreateRecordFile did on import; equality
  // means that pack and write changed no byte.
  EXPECT_EQ(Records(RegisterPath()), QStringList{stored.leftJustified(70, QLatin1Char(' '))});
  // The normaliser keeps the country code of a VK record.
  NormalizeRegisterRecord();
  EXPECT_EQ(CurrentRegister.K2.str(), QStringLiteral("DE"));
  EXPECT_EQ(CurrentRegister.Datum.str(), QStringLiteral("20221016"));
  // An old date becomes today's date as it is at the moment of normalising.
  CurrentRegister.Datum = QStringLiteral("19991231");
  // The clock is set after the first normalise, so the date comes from the clock at the second
  // call: 2026-12-13 23:59 gives "20261213".
  seams->clock.Set(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 0)));
  NormalizeRegisterRecord();
  EXPECT_EQ(CurrentRegister.Datum.str(), QStringLiteral("20261213"));
}

TEST_F(RegisterTest, ReadByCodeFindsOrWarnsAndClears) {
  CreateRegisterFile({QStringLiteral("BV13        30  FEM DAGAR"), QStringLiteral("BV15"), QStringLiteral("BV19"),
                      QStringLiteral("BV20"), QStringLiteral("EB13")});
  OpenRegister(2);
  qint16 result = 9;
  // Table "BV1" with code "3" asks for "BV13", the first record. D2 " 30" comes from that record,
  // and no box is shown.
  ReadRegisterCode(2, QStringLiteral("BV1"), QStringLiteral("3"), result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(CurrentRegister.D2.str(), QStringLiteral(" 30"));
  EXPECT_TRUE(seams->boxes.seen.empty());

  // Neither "EB04" nor "EB0 " exists, so each read fails with 1 and shows a warning in which a
  // blank code is written as "·". It also blanks the 20-character Text that was set to "KVAR"
  // beforehand.
  for (const QString& code : {QStringLiteral("4"), QStringLiteral(" ")}) {
    CurrentRegister.Text = QStringLiteral("KVAR");
    ReadRegisterCode(2, QStringLiteral("EB0"), code, result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(LastBoxText(), QStringLiteral("Angiven BARQVIST-kod '") + QString(code).replace(QLatin1Char(' '), QChar(0xB7)) +
                                 QStringLiteral("' för 'EB0' finns EJ och MÅSTE registreras!") + kPara +
                                 QStringLiteral("Skall REGISTRERAS via PROGRAM för VÅRD i BRQ-systemet!"));
    EXPECT_EQ(LastBoxKind(), KindWarning);
    EXPECT_EQ(CurrentRegister.Text.str(), QString(20, QLatin1Char(' ')));
  }

  // Walking one table.
  QStringList codes;
  // Starting from a blank code, each call moves to the next code of table BV1: 3, then 5, then 9.
  // BV20 belongs to another table, so the walk ends there with a non-zero result.
  QString code = QStringLiteral(" ");
  for (ReadNextRegisterCode(2, QStringLiteral("BV1"), code, result); result == 0;
       ReadNextRegisterCode(2, QStringLiteral("BV1"), code, result))
    codes << code;
  EXPECT_EQ(codes, (QStringList{"3", "5", "9"}));
  // After the failed step, the code and the current record still hold the last one found, BV19.
  EXPECT_EQ(code, QStringLiteral("9"));
  EXPECT_EQ(CurrentRegister.Kod.str(), QStringLiteral("BV19"));
}

// A record call made by an event while the read by code takes the event
// suppression (its first yield) does not change the code the read asks for.
TEST_F(RegisterTest, ReadByCodeAsksForItsOwnCodeWhateverAYieldLetsThrough) {
  CreateRegisterFile({QStringLiteral("BV13        30  FEM DAGAR"), QStringLiteral("MVS1")});
  OpenRegister(2);
  qint16 other = 9;
  // The event runs at the first yield, and its own read of MVS1 on channel 2 is not refused: other
  // ends at 0.
  EventAtYield event(1, [&] { ReadRecord(QStringLiteral("MVS1"), 2, 0, 0, other); });
  qint16 result = 9;
  ReadRegisterCode(2, QStringLiteral("BV1"), QStringLiteral("3"), result);
  ASSERT_TRUE(event.ran);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(result, 0);
  // All three places hold BV13, not MVS1, so the event's read in between changes neither the key
  // the read asks for nor what it finds.
  EXPECT_EQ(CurrentRegister.Kod.str(), QStringLiteral("BV13"));
  EXPECT_EQ(CallFrame.Key, QStringLiteral("BV13"));
  EXPECT_EQ(ChannelTable[2].LastReadKey, QStringLiteral("BV13"));
}

// The read by code and the read of the user's record, made by an event while
// another record request is under way: refused, and the program's records
// stay as they are.
TEST_F(RegisterTest, ReadsOfTheProgramsRecordsRefusedDuringARequestKeepThem) {
  CreateRegisterFile({QStringLiteral("BV13        30  FEM DAGAR"), QStringLiteral("MVS1")});
  CreateRecordFile(SignPath(), 252, 4,
                   {SignLine(QStringLiteral("BJÖR"), QStringLiteral(" J "), QStringLiteral("BRQ"), QStringLiteral("A"))});
  OpenRegister(2);
  OpenSign();
  qint16 result = 9;
  ReadRegisterCode(2, QStringLiteral("BV1"), QStringLiteral("3"), result);
  ReadSignRecord(1, result);
  ASSERT_EQ(result, 0);
  // The snapshots are taken after both reads succeed; each case compares against them, so any
  // change made by a refused inner read would show.
  const RegisterRecord reg = CurrentRegister;
  const SignRecord sign = CurrentSign;
  struct Case {
    const char* what;
    std::function<void(qint16&)> call;
  };
  const Case cases[] = {
      {"read by code", [](qint16& r) { ReadRegisterCode(2, QStringLiteral("MVS"), QStringLiteral("1"), r); }},
      {"user's record", [](qint16& r) { ReadSignRecord(1, r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seams->boxes.seen.clear();
    qint16 inner = 9;
    // Two yields from now, the outer ReadRecord of MVS1 is under way, as the duringRequest
    // assertion confirms. inner starts at 9 in each case, so 1 means the call was refused.
    EventAtYield event(2, [&] { c.call(inner); });
    ReadRecord(QStringLiteral("MVS1"), 2, 0, 0, result);
    ASSERT_TRUE(event.duringRequest);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(CurrentRegister, reg);
    EXPECT_EQ(CurrentSign, sign);
    // Exactly one box appears, the refusal; the outer read raises none.
    ASSERT_EQ(seams->boxes.seen.size(), 1u);
    EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("För DATABASEN pågår redan ett ANROP!")));
  }
}

TEST_F(RegisterTest, TheUsersRecordIsReadAndNormalisedInMemory) {
  const QString stored = SignLine(QStringLiteral("BJÖR"), QStringLiteral(" J "), QStringLiteral("BRQ"), QStringLiteral("A"));
  CreateRecordFile(SignPath(), 252, 4, {stored});
  OpenSign();
  qint16 result = 9;
  ReadSignRecord(1, result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ChannelTable[1].LastReadKey, QStringLiteral("BJÖR"));
  // The stored menu-text flag is "x"; in memory the normaliser turns it into "J", while the file
  // keeps "x".
  EXPECT_EQ(CurrentSign.Field(kMenuTextFlag), QStringLiteral("J"));
  // Field takes a 1-based column and a length: columns 121-128 held "20220101" and become blanks.
  EXPECT_EQ(CurrentSign.Field({121, 8}), QString(8, QLatin1Char(' ')));  // column 200 is "N"
  // Columns 129-133 held "JJJx?" and read back as "NNJNN".
  EXPECT_EQ(CurrentSign.Field({129, 5}), QStringLiteral("NNJNN"));
  // columns() is 0-based: from index 244 come the tail and the final padding blank.
  EXPECT_EQ(CurrentSign.columns().mid(244), QStringLiteral("ÅÄÖ·END "));

  // The refused read leaves the user's record reset, with help flag "J" and a blank sign, rather
  // than holding the BJÖR values read before.
  UserSign = QStringLiteral("NONE");
  ReadSignRecord(1, result);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(LastBoxText().startsWith(QStringLiteral("Angiven DATA-nyckel SAKNAS som DATABAS-nyckel!")));
  EXPECT_EQ(CurrentSign.Field(kHelpTextFlag), QStringLiteral("J"));
  EXPECT_EQ(CurrentSign.Field(kSignSignatur), QStringLiteral("    "));
}

TEST_F(RegisterTest, TheMenusWriteChangesOnlyItsFields) {
  const QString stored = SignLine(QStringLiteral("BJÖR"), QStringLiteral("JJJ"), QStringLiteral("BRQ"), QStringLiteral("A"));
  CreateRecordFile(SignPath(), 252, 4, {stored});
  OpenSign();
  seams->clock.Set(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 40)));
  qint16 result = 9;
  // "U" leaves both flags as stored: help "N" at index 141 and menu "x" at index 88. Only the
  // 12-character stamp at index 154 changes, to the clock's minute: 09:05:40 gives "202612130905".
  WriteSignRecord(1, QStringLiteral("U"), QStringLiteral("J"), result);
  EXPECT_EQ(result, 0);
  QString expected = stored;
  expected.replace(154, 12, QStringLiteral("202612130905"));
  EXPECT_EQ(Records(SignPath()), QStringList{expected});

  // "N","N" writes both flags. The stamp stays the same because the clock has not moved, and the
  // help flag also reaches HelpTextFlag.
  WriteSignRecord(1, QStringLiteral("N"), QStringLiteral("N"), result);
  EXPECT_EQ(result, 0);
  expected.replace(141, 1, QStringLiteral("N")).replace(88, 1, QStringLiteral("N"));
  EXPECT_EQ(Records(SignPath()), QStringList{expected});
  EXPECT_EQ(HelpTextFlag, QStringLiteral("N"));
  EXPECT_TRUE(seams->boxes.seen.empty());

  // "X" is no J/N code, so the write is refused with 1. The box names both codes, and the file
  // keeps the previous record.
  WriteSignRecord(1, QStringLiteral("X"), QStringLiteral("J"), result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(LastBoxText(), QStringLiteral("Skrivning SIGNATUR-identitet 'BJÖR' har EJ godkänd J/N-kod!") + kPara +
                               QStringLiteral("Hjälptext: X · Menytext: J"));
  EXPECT_EQ(Records(SignPath()), QStringList{expected});
  // The lock of the write is not kept.
  EXPECT_EQ(ChannelTable[1].LockHeld, 0);
}

TEST_F(RegisterTest, TheRightsCheckShowsItsRefusal) {
  CreateRecordFile(SignPath(), 252, 4,
                   {SignLine(QStringLiteral("BJÖR"), QStringLiteral(" J "), QString(), QString()),
                    SignLine(QStringLiteral("GÄST"), QStringLiteral("NNJ"), QStringLiteral("FZMBRQ"), QStringLiteral("AU"))});
  OpenSign();
  // The program name BRQV0300 in the refusal text comes from this name, which is set before
  // InitGlobals.
  SetProgramNameFrom(QStringLiteral("/p/BRQV0300.EXE"));
  InitGlobals();
  struct Case {
    QString sign;
    qint16 result;
  };
  // The two users differ in allow flags, system slot and rights. BJÖR passes for function code A,
  // and GÄST is refused.
  for (const Case& c : {Case{QStringLiteral("BJÖR"), 0}, Case{QStringLiteral("GÄST"), 1}}) {
    seams->boxes.seen.clear();
    UserSign = c.sign;
    qint16 result = 9;
    ReadSignRecord(1, result);
    // The read of that user's record is asserted to succeed, so a failed read is never mistaken
    // for a refusal by the check.
    ASSERT_EQ(result, 0);
    CheckProgramRights(QStringLiteral("A"), result);
    EXPECT_EQ(result, c.result);
    if (c.result == 0) {
      EXPECT_TRUE(seams->boxes.seen.empty());
    } else {
      EXPECT_EQ(LastBoxText(), QStringLiteral("Angivet SIGNATUR-id 'GÄST' tillåts EJ anropa BRQV0300-programmet!") + kPara +
                                   QStringLiteral("Kräver FUNKTIONS-kod 'A' tilldelad!") + kPara +
                                   QStringLiteral("Ändra SIGNATUREN via ZUV-menyn!"));
      EXPECT_EQ(LastBoxKind(), KindWarning);
    }
  }
}

// The running number of a listed or printed line: blanks before it up to three
// characters; from 1000 on all its digits, the overflow reported the first
// time only.
TEST_F(RegisterTest, TheRunningNumberIsPaddedToThreeAndItsOverflowReportedOnce) {
  struct Case {
    qint32 count;
    bool shownBefore;
    const char* number;
    bool reported;
  };
  // The shown flag goes in and out by reference. In these cases a box appears only for 1000 while
  // the flag is still false, and that box sets the flag; below 1000 nothing is reported, whatever
  // the flag.
  const Case cases[] = {
      {1, false, "  1", false},     {42, false, " 42", false},    {999, false, "999", false},
      {1000, false, "1000", true},  {1000, true, "1000", false},  {123456, true, "123456", false},
      {999, true, "999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    seams->boxes.seen.clear();
    bool shown = c.shownBefore;
    EXPECT_EQ(RunningNumber(c.count, shown), QLatin1String(c.number));
    EXPECT_EQ(shown, c.shownBefore || c.reported);
    ASSERT_EQ(seams->boxes.seen.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(LastBoxKind(), KindError);
      // The reported box is of kind error, and its text includes "Stränglängd:" followed by
      // StrNum(4).
      EXPECT_TRUE(LastBoxText().contains(QStringLiteral("Stränglängd:") + StrNum(4))) << LastBoxText().toStdString();
    }
  }
}

}  // namespace
}  // namespace brq::test
