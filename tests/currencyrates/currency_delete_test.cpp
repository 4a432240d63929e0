// Deleting a country: only on Ja, never the base currency (also when the
// base-currency program has changed it beside this one), never a country
// that suppliers or customers of the sibling ledgers use, and never when
// that cannot be found out.
#include <QFile>

#include "records/engine_standin.h"
#include "sub/notice.h"
#include "tests/currencyrates/currency_fixture.h"

namespace brq::test {
namespace {

using CurrencyDeleteTest = CurrencyFixture;

// The expected text of a refused delete, with the given reason as the first paragraph and the
// fixed not-allowed line as the second.
QString Refusal(const QString& first) { return JoinParagraphs({first, QStringLiteral("Önskat BORTTAG är EJ tillåtet!")}); }

// Each country hits one rule of the delete check: SE is the base currency, FI has suppliers, DE
// and GB have customers, and only NO passes to the Ja/Nej question.
TEST_F(CurrencyDeleteTest, ACountryInUseOrTheBaseIsKeptAndAnUnusedOneGoesOnJaOnly) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* code;
    QString refusal;  // empty: the question is asked
  };
  // A case with a refusal expects a single box and no question; a case without one goes through
  // Nej and then Ja.
  const Case cases[] = {
      {"SE", Refusal(QStringLiteral("Angiven VALUTA-kod 'SE' är REGISTRERAD som EGEN gällande VALUTA-kod!"))},
      {"FI", Refusal(QStringLiteral("Vald LANDS-kod 'FI' har LEVERANTÖRER registrerade!"))},
      {"DE", Refusal(QStringLiteral("Vald LANDS-kod 'DE' har KUNDER registrerade!"))},
      {"GB", Refusal(QStringLiteral("Vald LANDS-kod 'GB' har KUNDER registrerade!"))},
      // Norway's supplier is another company's (link prefix 002).
      {"NO", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const QString code = QLatin1String(c.code);
    const QString key = QStringLiteral("VK") + code;
    // The box log is cleared per case so the size and index checks below count only this country's
    // boxes.
    seams->boxes.seen.clear();
    OpenByCode(code);
    ASSERT_EQ(window->RecordMode, 2);
    ASSERT_TRUE(window->CmdBort->isEnabled());
    // No answer is queued for a refusal, so each refusal box counts as unexpected; the final check
    // relies on exactly this.
    if (!c.refusal.isEmpty()) {
      Click(window->CmdBort);
      ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
      EXPECT_EQ(seams->boxes.seen.at(0).text, c.refusal);
      EXPECT_EQ(seams->boxes.seen.at(0).kind, 2);
      // The record stays open and locked, "&OK" has the focus.
      EXPECT_FALSE(window->CmdBort->isEnabled());
      EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
      // 84 from a second handle shows the record is still held; 0 shows it is released.
      EXPECT_EQ(LockStatusFromOtherHandle(key), 84);
      // Bryt closes the refused record without deleting it, which releases the lock.
      Click(window->CmdBryt);
      EXPECT_EQ(LockStatusFromOtherHandle(key), 0);
      EXPECT_TRUE(ExportedRecords().contains(key));
      continue;
    }
    // Nej keeps it open and locked; Ja deletes it.
    seams->boxes.Then(QStringLiteral("CmdNej"));
    Click(window->CmdBort);
    ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
    EXPECT_EQ(seams->boxes.seen.at(0).text, QStringLiteral("Skall DATA-posten 'NO' tas BORT från BARQVIST-registret?"));
    EXPECT_TRUE(ExportedRecords().contains(key));
    EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
    EXPECT_FALSE(window->CmdBort->isEnabled());
    EXPECT_EQ(LockStatusFromOtherHandle(key), 84);
    // CmdBort stays disabled after Nej, so the record is closed with Bryt and opened again to
    // enable it for the Ja attempt.
    Click(window->CmdBryt);
    OpenByCode(code);
    seams->boxes.Then(QStringLiteral("CmdJa"));
    Click(window->CmdBort);
    EXPECT_FALSE(ExportedRecords().contains(key));
    // After a delete the focus returns to the grid, and the code no longer appears in it.
    EXPECT_EQ(FocusName(), QStringLiteral("GridBox"));
    EXPECT_FALSE(GridCodes().contains(code));
  }
  // Only the SE, FI, DE and GB refusals arrive without a queued answer; the Nej and Ja questions
  // were both answered.
  EXPECT_EQ(seams->boxes.unexpected, 4);  // the four refusals
}

// The base record is changed from another handle after start, so the delete check must read VK00
// at delete time rather than keep the value seen at start.
TEST_F(CurrencyDeleteTest, TheBaseCurrencySetBesideTheProgramCannotBeDeleted) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(window->LblGval->text(), QStringLiteral("SE"));
  // The base-currency program makes Norway the base while this one runs.
  ASSERT_EQ(ReplaceRecordElsewhere(QStringLiteral("VK00"), CurrencyRecord("00", "", "", "NO", "NORGE", "", "")), 0);
  OpenByCode(QStringLiteral("NO"));
  Click(window->CmdBort);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).text,
            Refusal(QStringLiteral("Angiven VALUTA-kod 'NO' är REGISTRERAD som EGEN gällande VALUTA-kod!")));
  // The shown base follows the value read during the delete check.
  EXPECT_EQ(window->LblGval->text(), QStringLiteral("NO"));
  // The record kept open is written as usual afterwards.
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  // The refused record is written unchanged when OK is clicked.
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("VKNO")), CurrencyRecord("NO", " 0.9810", "NOK", "5N", "NORGE", "2", "NO"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("VKNO")), 0);
  // The write adds no box of its own.
  EXPECT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
}

// With VK00 removed before start, the program warns, shows XX as the base, disables the grid and
// loads no rows.
TEST_F(CurrencyDeleteTest, WithoutABaseRecordTheProgramWarnsAndTheFirstBaseWrittenIsKept) {
  ASSERT_EQ(ReplaceRecordElsewhere(QStringLiteral("VK00"), QString()), 0);
  ASSERT_TRUE(Start());
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).text,
            JoinParagraphs({QStringLiteral("Avsedd LANDSKOD som EGEN och GRUNDVALUTA är EJ registrerad!"),
                            QStringLiteral("Tryck [VALUTA] knappen!")}));
  EXPECT_EQ(window->LblGval->text(), QStringLiteral("XX"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdProg"));
  EXPECT_FALSE(window->GridBox->isEnabled());
  EXPECT_EQ(window->RowsLoaded, 0);
  // With no currencies loaded, the currency button refuses and the launcher starts no program.
  Click(window->CmdProg);
  ASSERT_EQ(seams->boxes.seen.size(), 2u);
  EXPECT_EQ(seams->boxes.seen.at(1).text,
            QStringLiteral("För REGISTRERING av GRUNDVALUTA finns EJ några VALUTOR angivna!"));
  EXPECT_TRUE(seams->launcher.starts.empty());

  // The base-currency program writes VK00 (Norway).
  ASSERT_TRUE(ImportRecords({CurrencyRecord("00", "", "", "NO", "NORGE", "", "")}));
  // The record becomes available only once a base record exists, and the delete check then finds
  // NO as that base.
  OpenByCode(QStringLiteral("NO"));
  ASSERT_EQ(window->RecordMode, 2);
  Click(window->CmdBort);
  ASSERT_EQ(seams->boxes.seen.size(), 3u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(2).text,
            Refusal(QStringLiteral("Angiven VALUTA-kod 'NO' är REGISTRERAD som EGEN gällande VALUTA-kod!")));
  Click(window->CmdBryt);
  EXPECT_TRUE(ExportedRecords().contains(QStringLiteral("VKNO")));
  EXPECT_EQ(window->LblGval->text(), QStringLiteral("NO"));
  // The grid was re-enabled once the base record was found.
  EXPECT_TRUE(window->GridBox->isEnabled());
}

// With the supplier and customer files removed, the program still starts with both registers
// closed, and the in-use checks are skipped.
TEST_F(CurrencyDeleteTest, WithoutTheSiblingRegistersACountryGoesAfterTheQuestionAlone) {
  // RealPathOf maps the program's drive path to the file the test actually uses.
  for (const char* file : {"D:\\BRQDAT\\FZM\\FZM-LRTR.BTR", "D:\\BRQDAT\\GXW\\GXW-KUND.BTR"})
    ASSERT_TRUE(QFile::remove(RealPathOf(QLatin1String(file))));
  ASSERT_TRUE(Start()) << BoxLog();
  EXPECT_EQ(window->SupplierFileOpen, 0);
  EXPECT_EQ(window->CustomerFileOpen, 0);
  OpenByCode(QStringLiteral("FI"));
  seams->boxes.Then(QStringLiteral("CmdJa"));
  Click(window->CmdBort);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  // QTFORM is the box that asks the Ja/Nej question.
  EXPECT_EQ(seams->boxes.seen.at(0).box, QStringLiteral("QTFORM"));
  EXPECT_FALSE(ExportedRecords().contains(QStringLiteral("VKFI")));
}

TEST_F(CurrencyDeleteTest, ACheckThatCannotReadItsRegisterKeepsTheCountry) {
  struct Case {
    qint16 status;
    bool withoutSuppliers;  // the customer register is then the one read
    const char* party;
  };
  // I/O error, file not open, file missing, not a record file.
  const Case cases[] = {{2, false, "LEVERANTÖRER"}, {3, false, "LEVERANTÖRER"}, {12, false, "LEVERANTÖRER"},
                        {30, false, "LEVERANTÖRER"}, {12, true, "KUNDER"},      {2, true, "KUNDER"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + (c.withoutSuppliers ? " customers" : " suppliers"));
    // Each case starts the program afresh, so the registers it opens match the files present at
    // that start.
    window.reset();
    CloseAllChannels();
    // Without the supplier file, the supplier check is skipped and the failing read hits the
    // customer register instead.
    if (c.withoutSuppliers) QFile::remove(RealPathOf(QStringLiteral("D:\\BRQDAT\\FZM\\FZM-LRTR.BTR")));
    ASSERT_TRUE(Start());
    seams->boxes.seen.clear();
    OpenByCode(QStringLiteral("NO"));
    ASSERT_EQ(window->RecordMode, 2);
    {
      EngineStandIn engine;
      // The in-use lookup fails with the case's status, and the check must then refuse the delete
      // rather than treat the country as unused.
      engine.Fail(BtrOp::GetGreater, c.status);
      Click(window->CmdBort);
      EXPECT_TRUE(engine.AllAnswered());
    }
    ASSERT_FALSE(seams->boxes.seen.empty());
    EXPECT_EQ(seams->boxes.seen.back().text,
              Refusal(QStringLiteral("Vald LANDS-kod 'NO' kan EJ kontrolleras för ") + QString::fromUtf8(c.party) +
                      QStringLiteral("!")))
        << BoxLog();
    // A check that cannot read its register never reaches the question.
    for (const BoxSeen& b : seams->boxes.seen) EXPECT_NE(b.box, QStringLiteral("QTFORM"));  // no question
    EXPECT_FALSE(window->CmdBort->isEnabled());
    EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
    EXPECT_TRUE(ExportedRecords().contains(QStringLiteral("VKNO")));
    Click(window->CmdBryt);
    EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("VKNO")), 0);
  }
}

TEST_F(CurrencyDeleteTest, AFailedWriteOrDeleteAndTheTimeOutReleaseTheLock) {
  ASSERT_TRUE(Start());
  struct Case {
    std::uint16_t operation;
    const char* button;
  };
  // A failing Update is reached through OK and a failing Delete through Ja; both fail with status
  // 2.
  for (const Case& c : {Case{BtrOp::Update, "CmdKlar"}, Case{BtrOp::Delete, "CmdBort"}}) {
    SCOPED_TRACE(c.button);
    OpenByCode(QStringLiteral("NO"));
    ASSERT_EQ(LockStatusFromOtherHandle(QStringLiteral("VKNO")), 84);
    // Through the fields to "&OK", each keeping its value.
    for (int i = 0; i < 6 && FocusName() != QLatin1String("CmdKlar"); ++i) PressIntoFocus(Qt::Key_Return);
    ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
    {
      EngineStandIn engine;
      engine.Fail(c.operation, 2);
      // The Delete operation is reached only after Ja, so the answer is queued before the click.
      if (c.operation == BtrOp::Delete) seams->boxes.Then(QStringLiteral("CmdJa"));
      Click(window->findChild<QPushButton*>(QLatin1String(c.button)));
      EXPECT_TRUE(engine.AllAnswered());
    }
    // After either failure the lock is released and the record is kept, and the focus is back in
    // the grid.
    EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("VKNO")), 0);
    EXPECT_TRUE(ExportedRecords().contains(QStringLiteral("VKNO")));
    EXPECT_EQ(FocusName(), QStringLiteral("GridBox"));
  }
  // A record left open: released after the time-out, counting down.
  OpenByCode(QStringLiteral("NO"));
  ASSERT_TRUE(window->TidVisa->isActive());
  // 241 ticks (i from 0 to 240) bring the countdown to 0 while the lock is still held; the 242nd
  // tick releases it.
  for (int i = 0; i <= 240; ++i) window->TidVisa_Timer();
  EXPECT_EQ(window->LblTiden->text(), QStringLiteral("0"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("VKNO")), 84);
  window->TidVisa_Timer();
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("VKNO")), 0);
  EXPECT_EQ(FocusName(), QStringLiteral("GridBox"));
}

}  // namespace
}  // namespace brq::test
