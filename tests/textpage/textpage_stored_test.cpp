// A page as another program stored it, with bytes a user could not type in
// its rows: a letter added to one row is the only change the save makes.
#include "tests/textpage/textpage_fixture.h"

namespace brq::test {
namespace {

using TextPageStoredTest = TextPageFixture;

TEST_F(TextPageStoredTest, ALetterAddedToARowWithAStoredControlByteIsTheOnlyChange) {
  // Four of group 1's six texts hold characters no key types: a U+0001, a carriage return, a NUL
  // and code points between U+0080 and U+009F among letters; another starts with two blanks.
  const QStringList group1 = {QStringLiteral("Köp\x01re"), QStringLiteral("Bu\ryer"),
                              QStringLiteral("Kä") + QChar(0) + QStringLiteral("ufer"),
                              QString::fromUtf16(u"€Š\u0081\u008D\u008F\u0090\u009Dž"), QStringLiteral("  Ostaja"),
                              QStringLiteral("Kjøper")};
  QStringList stored;
  // Only group 1 carries these texts, while groups 2 to 9 hold plain ones, so their records show
  // whether the save touched them.
  for (int g = 1; g <= 9; ++g) {
    QStringList texts = group1;
    if (g > 1)
      for (int i = 0; i < 6; ++i) texts[i] = QStringLiteral("Text %1 %2").arg(g).arg(i);
    stored << TextRecordText(QStringLiteral("03") + QString::number(g), texts, QStringLiteral("R"),
                             QStringLiteral("20200101"));
  }
  ASSERT_TRUE(ImportTextRecords(stored));
  ASSERT_TRUE(Start(QStringLiteral("BRQT0203")));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(window->Row(1, i)->text(), FixText(group1[i], 15)) << i;

  Click(window->CmdEdit);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtRub1_0"));
  PressIntoFocus(Qt::Key_End);
  TypeIntoFocus(QStringLiteral("x"));
  EXPECT_EQ(window->Row(1, 0)->text(), QStringLiteral("Köp\x01rex"));
  // Jumping to the last row of group 9 and accepting it is the way to the OK button.
  QTest::mouseClick(window->Row(9, 5), Qt::LeftButton);
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  seams->boxes.Then(QStringLiteral("CmdExit"));
  Click(window->CmdKlar);

  const QMap<QString, QString> file = TextRecords();
  QStringList expected1 = group1;
  expected1[0] = QStringLiteral("Köp\x01rex");
  EXPECT_EQ(file.value(QStringLiteral("031")),
            TextRecordText(QStringLiteral("031"), expected1, QStringLiteral("R"), kToday));
  for (int g = 2; g <= 9; ++g)
    EXPECT_EQ(file.value(QStringLiteral("03") + QString::number(g)), stored.at(g - 1).left(244) + kToday) << g;
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

}  // namespace
}  // namespace brq::test
