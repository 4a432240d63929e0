// Letters fields of the currency window given a refused character other
// than at the end of their text: pasted before the letters, or typed with
// the caret inside the text. What the record then holds is read from the record file.
#include <QApplication>
#include <QClipboard>

#include "tests/currencyrates/currency_fixture.h"

namespace brq::test {
namespace {

using CurrencyInputTest = CurrencyFixture;

TEST_F(CurrencyInputTest, ARefusedCharacterIsDroppedWhereverItStandsAndTheRestKept) {
  ASSERT_TRUE(Start()) << BoxLog();
  OpenByCode(QStringLiteral("dk"));
  ASSERT_EQ(window->RecordMode, 1);
  TypeIntoFocus(QStringLiteral("1,44"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtVkod"));

  // The currency: "1dk" pasted, then the last letter typed.
  QApplication::clipboard()->setText(QStringLiteral("1dk"));
  seams->boxes.Then(QStringLiteral("OK"));
  QTest::keyClick(window->TxtVkod, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.contains(QStringLiteral("Endast ALFA tillåts!"))) << BoxLog();
  EXPECT_EQ(window->TxtVkod->text(), QStringLiteral("dk"));
  TypeIntoFocus(QStringLiteral("k"));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  EXPECT_EQ(window->TxtVkod->text(), QStringLiteral("DKK"));
  TypeIntoFocus(QStringLiteral("1"));
  TypeIntoFocus(QStringLiteral("n"));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtLand"));

  // The country: a digit typed inside the name.
  TypeIntoFocus(QStringLiteral("danark"));
  window->TxtLand->setCursorPosition(3);
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("4"));
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_EQ(window->TxtLand->text(), QStringLiteral("danark"));
  window->TxtLand->setCursorPosition(3);
  TypeIntoFocus(QStringLiteral("m"));
  EXPECT_EQ(window->TxtLand->text(), QStringLiteral("danmark"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtAkod"));
  TypeIntoFocus(QStringLiteral("2"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("VKDK")),
            CurrencyRecord("DK", " 1.4400", "DKK", "1N", "DANMARK", "2", "DK"));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

}  // namespace
}  // namespace brq::test
