// The text record layer: the record's columns, the case rules one character
// at a time in Windows-1252, and the load and the all-or-nothing save of a
// page on the demo installation's BRQ-TEXT.BTR.
#include "platform/qcp1252.h"
#include "sub/brqbtext.h"
#include "tests/textpage/textpage_fixture.h"

namespace brq::test {
namespace {

TEST(TextRecordTest, PackAndUnpackUseExactlyTheRecordsColumns) {
  TextRecord r;
  r.PageCode = QStringLiteral("F4");
  r.GroupNo = QStringLiteral("2");
  for (int i = 0; i < 10; ++i) r.Text[size_t(i)] = QStringLiteral("Språk %1 ß").arg(i);
  r.Reserved = QStringLiteral("R");
  r.ChangedDate = QStringLiteral("20221017");
  QString buffer(1024, QLatin1Char('#'));
  PackTextRecord(r, buffer);
  EXPECT_EQ(buffer.left(3), QStringLiteral("F42"));
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(buffer.mid(3 + 24 * i, 24), FixText(QStringLiteral("Språk %1 ß").arg(i), 24)) << i;
  EXPECT_EQ(buffer.mid(243, 1), QStringLiteral("R"));
  EXPECT_EQ(buffer.mid(244, 8), QStringLiteral("20221017"));
  EXPECT_EQ(buffer.mid(252), QString(1024 - 252, QLatin1Char('#')));
  TextRecord back;
  UnpackTextRecord(buffer, back);
  EXPECT_EQ(back, r);
  // A short buffer gives blanks for what it lacks.
  UnpackTextRecord(QStringLiteral("031Köpare"), back);
  EXPECT_EQ(back.Text[0].str(), FixText(QStringLiteral("Köpare"), 24));
  EXPECT_EQ(back.Text[9].str(), QString(24, QLatin1Char(' ')));
  EXPECT_EQ(back.ChangedDate.str(), QString(8, QLatin1Char(' ')));
}

TEST(TextRecordTest, CaseRulesWorkOneCharacterAtATimeInWindows1252) {
  const struct {
    CaseRule rule;
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {CaseRule::Capitalised, u"sÄLJARE", u"Säljare"},
      {CaseRule::Capitalised, u"åKARE", u"Åkare"},
      {CaseRule::Capitalised, u"KÖPARE AB", u"Köpare ab"},
      {CaseRule::Capitalised, u"KÖPARE OCH SÄLJARE", u"Köpare och säljare"},
      {CaseRule::Capitalised, u" KÖPARE", u" köpare"},
      {CaseRule::Capitalised, u"STRAßE ÉTÉ ÜBER", u"Straße été über"},
      {CaseRule::Capitalised, u"ŠKODA ŒUVRE ŸVES ŽAR", u"Škoda œuvre ÿves žar"},
      {CaseRule::Upper, u"fortsätt", u"FORTSÄTT"},
      {CaseRule::Upper, u"straße", u"STRAßE"},
      {CaseRule::Upper, u"åäöéüÿšœž", u"ÅÄÖÉÜŸŠŒŽ"},
      {CaseRule::Upper, u"µ 12,5 % (a/b)", u"µ 12,5 % (A/B)"},
      {CaseRule::FirstUpper, u"öRE", u"ÖRE"},
      {CaseRule::FirstUpper, u"kund AB", u"Kund AB"},
      {CaseRule::FirstUpper, u"ßtart", u"ßtart"},
      {CaseRule::Upper, u"", u""},
  };
  for (const auto& c : cases) {
    const QString in = QString::fromUtf16(c.in);
    const QString out = ApplyCaseRule(in, c.rule);
    EXPECT_EQ(out, QString::fromUtf16(c.out)) << in.toStdString();
    EXPECT_EQ(out.size(), in.size());
    bool ok = false;
    (void)ToCp1252(out, &ok);
    EXPECT_TRUE(ok) << out.toStdString();
  }
}

class TextLayerTest : public TextPageFixture {
 protected:
  void SetUp() override {
    TextPageFixture::SetUp();
    // A window to show the layer's boxes over; its own page is F3.
    ASSERT_TRUE(Start(QStringLiteral("BRQT0303")));
  }
  static std::array<int, 9> Widths(int w) {
    std::array<int, 9> a{};
    a.fill(w);
    return a;
  }
};

TEST_F(TextLayerTest, LoadFillsTheGroupsFoundCutToTheirWidthAndStopsAtTheNextPage) {
  QStringList records;
  for (const char* key : {"031", "034", "039", "03X", "041"})
    records << TextRecordText(QString::fromLatin1(key), {QStringLiteral("Köpare AB med lång text!"), QStringLiteral("Buyer  ")},
                              QString(), QStringLiteral("20220101"));
  ASSERT_TRUE(ImportTextRecords(records));
  TextPageRows rows;
  rows[1][0] = QStringLiteral("untouched");
  qint16 count = -1;
  std::array<int, 9> widths = Widths(15);
  widths[3] = 24;
  LoadTextPage(QStringLiteral("03"), widths, rows, count);
  EXPECT_EQ(count, 4);  // groups 1, 4, 9 and the record of group "X", which fills nothing
  EXPECT_EQ(rows[0][0], QStringLiteral("Köpare AB med l"));
  EXPECT_EQ(rows[0][1], QStringLiteral("Buyer          "));  // cut, not trimmed
  EXPECT_EQ(rows[0][9], QString(15, QLatin1Char(' ')));
  EXPECT_EQ(rows[3][0], QStringLiteral("Köpare AB med lång text!"));
  EXPECT_EQ(rows[8][0], QStringLiteral("Köpare AB med l"));
  EXPECT_EQ(rows[1][0], QStringLiteral("untouched"));
  EXPECT_TRUE(rows[2][0].isEmpty());
  // A page without records: nothing read, nothing changed.
  TextPageRows empty;
  LoadTextPage(QStringLiteral("07"), widths, empty, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(empty, TextPageRows{});
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();
}

TEST_F(TextLayerTest, SaveWritesEditedRowsAndKeepsEveryOtherRowAsStored) {
  // Group 2 exists with a reserved mark, a full 24-character text and a text
  // in a language that is not installed (code 8); the others are new.
  const QStringList stored{QStringLiteral("Agent"), QStringLiteral("Agent with a long name!!"), QString(),
                           QString(), QString(), QString(), QString(), QString(), QStringLiteral("Agentti")};
  ASSERT_TRUE(ImportTextRecords({TextRecordText(QStringLiteral("032"), stored, QStringLiteral("R"),
                                                QStringLiteral("20200101"))}));
  // Saved a day later than the program started: the stamp is the save's date.
  seams->clock.Set(QDateTime(QDate(2022, 10, 18), QTime(0, 5, 0)));
  TextPageEdits edits;
  edits[0][0] = QStringLiteral("Köpare         ");
  edits[1][0] = QStringLiteral("Ombud");
  qint16 result = 9;
  seams->boxes.Then(QStringLiteral("CmdExit"));
  SaveTextPage(QStringLiteral("03"), edits, result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen[0].kind, KindInformation);
  EXPECT_EQ(seams->boxes.seen[0].text, QStringLiteral("Samtliga RUBRIKER för SID-nummer '03' uppdaterade!") + kPara +
                                           QStringLiteral("Tryck NÄSTA för REGISTRERING av FLER texter!"));
  const QMap<QString, QString> file = TextRecords();
  EXPECT_EQ(file.value(QStringLiteral("031")),
            TextRecordText(QStringLiteral("031"), {QStringLiteral("Köpare")}, QString(), QStringLiteral("20221018")));
  QStringList group2 = stored;
  group2[0] = QStringLiteral("Ombud");
  EXPECT_EQ(file.value(QStringLiteral("032")),
            TextRecordText(QStringLiteral("032"), group2, QStringLiteral("R"), QStringLiteral("20221018")));
  for (int g = 3; g <= 9; ++g) {
    const QString key = QStringLiteral("03") + QString::number(g);
    EXPECT_EQ(file.value(key), TextRecordText(key, {}, QString(), QStringLiteral("20221018"))) << g;
  }
  for (const QString& record : file) EXPECT_EQ(record.size(), 252);
  // Nothing stays locked: another program can lock every record of the page.
  for (int g = 1; g <= 9; ++g)
    EXPECT_EQ(LockHolder(kTextFile, QStringLiteral("03") + QString::number(g)).answer(), QStringLiteral("LOCKED"));
}

TEST_F(TextLayerTest, ASaveThatMeetsALockedRecordWritesNothing) {
  QStringList records;
  for (int g = 1; g <= 9; ++g)
    records << TextRecordText(QStringLiteral("03") + QString::number(g), {QStringLiteral("Stored %1").arg(g)},
                              QString(), QStringLiteral("20200101"));
  ASSERT_TRUE(ImportTextRecords(records));
  const QMap<QString, QString> before = TextRecords();
  TextPageEdits edits;
  for (int g = 0; g < 9; ++g) edits[size_t(g)][0] = QStringLiteral("Changed");
  {
    LockHolder other(kTextFile, QStringLiteral("035"));
    ASSERT_EQ(other.answer(), QStringLiteral("LOCKED"));
    qint16 result = 9;
    seams->boxes.Then(QStringLiteral("CmdExit"));
    SaveTextPage(QStringLiteral("03"), edits, result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
    EXPECT_EQ(seams->boxes.seen[0].kind, KindError);
    EXPECT_TRUE(seams->boxes.seen[0].text.startsWith(QStringLiteral("Nyckel '035' är LÅST av ANNAT program!")))
        << BoxLog();
    EXPECT_EQ(TextRecords(), before);
    EXPECT_EQ(ChannelTable[2].InTransaction, 0);
    // Groups 1 to 4, read with their locks before the conflict, are free again.
    EXPECT_EQ(LockHolder(kTextFile, QStringLiteral("034")).answer(), QStringLiteral("LOCKED"));
  }
  // Once the other program has let go, the same save goes through.
  qint16 result = 9;
  seams->boxes.Then(QStringLiteral("CmdExit"));
  SaveTextPage(QStringLiteral("03"), edits, result);
  EXPECT_EQ(result, 0) << BoxLog();
  EXPECT_EQ(TextRecords().value(QStringLiteral("039")),
            TextRecordText(QStringLiteral("039"), {QStringLiteral("Changed")}, QString(), QStringLiteral("20221017")));
}

}  // namespace
}  // namespace brq::test
