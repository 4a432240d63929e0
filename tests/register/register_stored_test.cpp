// Records as another program left them, with bytes a user could not type:
// opened in the register window and written back with "&OK", every byte the
// user did not change stays as it was (besides the stamp of user and date).
#include "tests/register/register_fixture.h"

namespace brq::test {
namespace {

using RegisterStoredTest = RegisterFixture;

struct StoredText {
  const char* name;
  QString text;  // 20 characters as the record holds them
};

// Storable bytes: Windows-1252 letters, the five bytes Windows-1252 leaves
// undefined, a NUL and other control bytes, a line break inside the field,
// blanks in front, a field filled to its last column.
QList<StoredText> StoredTexts() {
  return {
      {"Windows-1252 letters", QString::fromUtf16(u"€ŠŽŸ ÅÄÖ ÉÜ ß ØÆ ®")},
      {"undefined bytes", QString::fromUtf16(u"A\u0081B\u008DC\u008FD\u0090E\u009D")},
      {"a NUL and control bytes", QStringLiteral("EK") + QChar(0) + QStringLiteral("BOK\x01\x1F\tLIND\x7F")},
      {"a carriage return", QStringLiteral("EK\rBOK")},
      {"blanks in front", QStringLiteral("   GRAN")},
      {"filled to the last column", QStringLiteral("ABCDEFGHIJKLMNOPQRST")},
  };
}

TEST_F(RegisterStoredTest, RecordWithUntypeableBytesIsShownAsItIsAndWrittenBackUnchanged) {
  const QList<StoredText> texts = StoredTexts();
  QStringList records;
  for (int i = 0; i < texts.size(); ++i)
    records << RegisterRecordText(QStringLiteral("BE2") + QString::number(i + 1), QString(), texts[i].text,
                                  QStringLiteral("4"), QStringLiteral("ANNA"), QStringLiteral("20200101"));
  ASSERT_TRUE(ImportRecords(records));
  ASSERT_TRUE(Start(QStringLiteral("BRQS0400")));
  TypeIntoFocus(QStringLiteral("2"));
  for (int i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].name);
    const QString key = QStringLiteral("BE2") + QString::number(i + 1);
    ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
    TypeIntoFocus(QString::number(i + 1));
    ASSERT_EQ(window->RecordMode, 2);
    ASSERT_EQ(FocusName(), QStringLiteral("TxtText"));
    EXPECT_EQ(window->PreviousText, FixText(texts[i].text, 20));  // what the field showed
    PressIntoFocus(Qt::Key_Return);  // the text kept
    EXPECT_EQ(window->TxtText->text(), FixText(texts[i].text, 20));
    ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
    Click(window->CmdKlar);
    EXPECT_EQ(ExportedRecords().value(key), RegisterRecordText(key, QString(), texts[i].text, QStringLiteral("4"),
                                                               QStringLiteral("BJÖR"), kToday));
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterStoredTest, ChangingTheFieldAfterTheTextKeepsTheStoredText) {
  const QList<StoredText> texts = StoredTexts();
  QStringList records;
  for (int i = 0; i < texts.size(); ++i)
    records << RegisterRecordText(QStringLiteral("PT2") + QString::number(i + 1), QString(), texts[i].text,
                                  QStringLiteral("1"), QStringLiteral("ANNA"), QStringLiteral("20200101"));
  ASSERT_TRUE(ImportRecords(records));
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  TypeIntoFocus(QStringLiteral("2"));
  for (int i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].name);
    const QString key = QStringLiteral("PT2") + QString::number(i + 1);
    ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
    TypeIntoFocus(QString::number(i + 1));
    ASSERT_EQ(window->RecordMode, 2);
    PressIntoFocus(Qt::Key_Return);  // the text kept
    ASSERT_EQ(FocusName(), QStringLiteral("TxtAkod"));
    TypeIntoFocus(QStringLiteral("2"));
    ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
    Click(window->CmdKlar);
    EXPECT_EQ(ExportedRecords().value(key), RegisterRecordText(key, QString(), texts[i].text, QStringLiteral("2"),
                                                               QStringLiteral("BJÖR"), kToday));
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

}  // namespace
}  // namespace brq::test
