// A term as another program stored it, with a carriage return and a NUL in
// its text: the text field shows it as stored, and a letter typed at its end
// is the only change "&OK" writes.
#include "tests/pairs/pair_fixture.h"

namespace brq::test {
namespace {

using PairStoredTest = PairFixture;

TEST_F(PairStoredTest, ALetterTypedAfterAStoredControlByteIsTheOnlyChange) {
  const QString first = QStringLiteral("EK\rBOK") + QChar(0) + QStringLiteral("ABCDEFGHIJKLM");
  ASSERT_EQ(first.size(), 20);
  ASSERT_TRUE(ImportRecords({PairRecord(QStringLiteral("BV07"), QStringLiteral(" 14"), first, QStringLiteral("ANNA"),
                                        QStringLiteral("20200101")),
                             PairRecord(QStringLiteral("EB07"), QString(), QStringLiteral("OPQRSTU"),
                                        QStringLiteral("ANNA"), QStringLiteral("20200101"))}));
  ASSERT_TRUE(Start(QStringLiteral("BRQV0400")));
  TypeIntoFocus(QStringLiteral("0"));
  TypeIntoFocus(QStringLiteral("7"));
  ASSERT_EQ(window->RecordMode, 2);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtKtid"));
  PressIntoFocus(Qt::Key_Return);  // the days kept
  ASSERT_EQ(FocusName(), QStringLiteral("TxtKlar"));
  EXPECT_EQ(window->TxtKlar->text(), first + QStringLiteral("OPQRSTU"));
  PressIntoFocus(Qt::Key_End);
  TypeIntoFocus(QStringLiteral("X"));
  EXPECT_EQ(window->TxtKlar->text(), first + QStringLiteral("OPQRSTUX"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  const QMap<QString, QString> records = ExportedRecords();
  EXPECT_EQ(records.value(QStringLiteral("BV07")), PairRecord(QStringLiteral("BV07"), QStringLiteral(" 14"), first));
  EXPECT_EQ(records.value(QStringLiteral("EB07")), PairRecord(QStringLiteral("EB07"), QString(), QStringLiteral("OPQRSTUX")));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

}  // namespace
}  // namespace brq::test
