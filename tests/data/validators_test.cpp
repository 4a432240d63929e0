#include <gtest/gtest.h>

#include <functional>

#include "sub/validators.h"

namespace brq {
namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

using CharTest = std::function<ValidationResult(const QString&)>;

struct CharCase {
  const char* name;
  CharTest test;
  const char* text;
  const char* refused;  // the character named in the box, nullptr when accepted
  const char* rule;     // second paragraph
};

TEST(CharacterTests, AcceptOrNameTheFirstRefusedCharacter) {
  const char* alfa = "Endast ALFA tillåts!";
  const char* num = "Endast NUMERISK tillåts!";
  const char* alfaNum = "Endast ALFA/NUMERISK tillåts!";
  const char* blankAlfaNum = "Endast BLANK/ALFA/NUMERISK tillåts!";
  const CharCase cases[] = {
      {"letters", TestLetters, "Åsa", nullptr, alfa},
      {"letters", TestLetters, "öl", nullptr, alfa},
      {"letters", TestLetters, "ÅÄÖåäözZaA", nullptr, alfa},
      {"letters", TestLetters, "A1", "1", alfa},
      {"letters", TestLetters, "É", "É", alfa},
      {"letters", TestLetters, "AB C", " ", alfa},
      {"letters", TestLetters, "Aü", "ü", alfa},
      {"letters", TestLetters, "ß", "ß", alfa},
      {"letters", TestLetters, "a-b-", "-", alfa},
      {"digits", TestDigits, "0123456789", nullptr, num},
      {"digits", TestDigits, "12a", "a", num},
      {"digits", TestDigits, "1 2", " ", num},
      {"letters digits", TestLettersDigits, "AB12ö", nullptr, alfaNum},
      {"letters digits", TestLettersDigits, "AB 12", " ", alfaNum},
      {"blank letters digits", TestBlankLettersDigits, "AB 12", nullptr, blankAlfaNum},
      {"blank letters digits", TestBlankLettersDigits, "A-1", "-", blankAlfaNum},
      {"blank letters digits", TestBlankLettersDigits, "A\t1", "\t", blankAlfaNum},
      {"blank letters digits", TestBlankLettersDigits, "A·", "·", blankAlfaNum},
  };
  for (const CharCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.text);
    ValidationResult r = c.test(U(c.text));
    EXPECT_EQ(r.text, U(c.text)) << "the text is only read";
    if (!c.refused) {
      EXPECT_EQ(r.result, 0);
      EXPECT_TRUE(r.notice.isEmpty());
    } else {
      EXPECT_EQ(r.result, 1);
      EXPECT_EQ(r.notice, StandardBoxNotice(U("Angivet TECKEN-värde [ ") + U(c.refused) +
                                            U(" ] är EJ tillåtet!\r\n\r\n") + U(c.rule)));
    }
  }
  for (const CharTest& t : {CharTest(TestLetters), CharTest(TestDigits), CharTest(TestLettersDigits),
                            CharTest(TestBlankLettersDigits)})
    EXPECT_EQ(t(QString()).result, 0) << "the empty text is accepted";
}

TEST(TestYesNo, TurnsSignsIntoFlagsAndLeavesTheColours) {
  struct Case {
    const char* text;
    qint16 result;
    const char* after;
    double back;
    double fore;
  } cases[] = {
      {"+", 0, "J", 0x8000, 0xFFFFFF}, {"-", 0, "N", 0xC0, 0xFFFFFF},    {"j", 0, "J", 0x8000, 0xFFFFFF},
      {"n", 0, "N", 0xC0, 0xFFFFFF},   {"J", 0, "J", 0x8000, 0xFFFFFF},  {"X", 1, "X", 0xFFFFFF, 0x800000},
      {"x", 1, "X", 0xFFFFFF, 0x800000}, {"", 1, "", 0xFFFFFF, 0x800000}, {"JA", 1, "JA", 0xFFFFFF, 0x800000},
      {"++", 1, "++", 0xFFFFFF, 0x800000}, {" J", 1, " J", 0xFFFFFF, 0x800000},
  };
  const Notice refusal =
      StandardBoxNotice(U("Endast TECKEN-värdet [ J ] eller [ N ] tillåtes!\r\n\r\nAngivet EJ tillåtet!"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    YesNoBackColour = -1;
    YesNoForeColour = -1;
    ValidationResult r = TestYesNo(U(c.text));
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.text, U(c.after));
    EXPECT_EQ(YesNoBackColour, c.back);
    EXPECT_EQ(YesNoForeColour, c.fore);
    if (c.result)
      EXPECT_EQ(r.notice, refusal);
    else
      EXPECT_TRUE(r.notice.isEmpty());
  }
}

using BoundTest = std::function<ValidationResult(const QString&, const QString&, const QString&)>;

TEST(BoundTests, CompareAsTextOrAsNumbers) {
  struct Case {
    BoundTest test;
    const char* value;
    const char* limit;
    const char* type;
    qint16 result;
    NoticeBox box;
    qint16 kind;
    const char* message;
  } cases[] = {
      {TestNotBelowMinimum, " 5", "10", "N", 1, NoticeBox::Standard, 0,
       "Värdet '5' är MINDRE än '10' som MIN-värde!\r\n\r\nTyp: N"},
      {TestNotBelowMinimum, "5", "10", "A", 0, NoticeBox::None, 0, ""},
      {TestNotBelowMinimum, "10", "10", "N", 0, NoticeBox::None, 0, ""},
      {TestNotBelowMinimum, "1 0", " 9", "N", 0, NoticeBox::None, 0, ""},
      {TestNotBelowMinimum, "-5", "-10", "N", 0, NoticeBox::None, 0, ""},
      {TestNotBelowMinimum, "0.5", "0,6", "N", 0, NoticeBox::None, 0, ""},  // "0,6" reads as 0
      {TestNotBelowMinimum, "abc", "0", "N", 0, NoticeBox::None, 0, ""},
      {TestNotBelowMinimum, "A B", "B", "A", 1, NoticeBox::Standard, 0,
       "Värdet 'AB' är MINDRE än 'B' som MIN-värde!\r\n\r\nTyp: A"},
      {TestNotBelowMinimum, "5", "10", "a", 1, NoticeBox::Message, 3,
       "Modulen TESTMINV för MINVÄRDE får FELAKTIG parameter!\r\n\r\nTypen: a"},
      {TestNotBelowMinimum, "5", "10", "", 1, NoticeBox::Message, 3,
       "Modulen TESTMINV för MINVÄRDE får FELAKTIG parameter!\r\n\r\nTypen: "},
      {TestNotAboveMaximum, "999", "999", "N", 0, NoticeBox::None, 0, ""},
      {TestNotAboveMaximum, "1 000", "999", "N", 1, NoticeBox::Standard, 0,
       "Värdet '1000' är STÖRRE än '999' som MAX-värde!\r\n\r\nTyp: N"},
      {TestNotAboveMaximum, "1000", "999", "A", 0, NoticeBox::None, 0, ""},
      {TestNotAboveMaximum, "Ö", "Z", "A", 1, NoticeBox::Standard, 0,
       "Värdet 'Ö' är STÖRRE än 'Z' som MAX-värde!\r\n\r\nTyp: A"},
      {TestNotAboveMaximum, "5", "9", "n", 1, NoticeBox::Message, 3,
       "Modulen TESTMAXV för MAXVÄRDE får FELAKTIG parameter!\r\n\r\nTypen: n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " / " + c.limit + " / " + c.type);
    ValidationResult r = c.test(U(c.value), U(c.limit), U(c.type));
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.notice, (Notice{c.box, c.kind, U(c.message)}));
  }
}

TEST(TestIntervalOrder, FromMayNotLieAboveTo) {
  struct Case {
    const char* from;
    const char* to;
    qint16 result;
  } cases[] = {
      {"", "", 0}, {"", "Z", 0}, {"A", "A", 0}, {"A", "B", 0}, {"A", "", 1}, {"B", "A", 1}, {"10", "9", 0}, {"9", "10", 1}, {"AB", "A", 1},
  };
  for (const Case& c : cases) {
    ValidationResult r = TestIntervalOrder(U(c.from), U(c.to));
    EXPECT_EQ(r.result, c.result) << c.from << "-" << c.to;
    if (c.result)
      EXPECT_EQ(r.notice, MessageNotice(2, U("Angivet INTERVALL-data '") + U(c.from) + U("'-'") + U(c.to) +
                                              U("' är EJ eccepterat!\r\n\r\nVärdet FR.O.M är STÖRRE än T.O.M angivet!")));
    else
      EXPECT_TRUE(r.notice.isEmpty());
  }
}

}  // namespace
}  // namespace brq
