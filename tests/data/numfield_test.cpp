/*
 * Runs table-driven tests of CheckNumberFormat, which checks typed number text against an
 * integer-digit count, a decimal-digit count and a sign mode, and of FormatNumberField, which
 * right-aligns a value into a fixed-width field. Both functions take the text, the integer count
 * and the mode by reference and may rewrite them, so each case lists its inputs next to the values
 * expected after the call, along with the expected notices. Test names are built from the
 * parameters, because gtest accepts only letters, digits and underscores there. The file ends with
 * rounding followed by formatting, and with the field-width rule.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "sub/sparhtdm.h"
#include "sub/spartblt.h"
#include "sub/testhtdm.h"

namespace brq {
namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Shared refusal texts, compared through StandardBoxNotice or MessageNotice, so any change in
// wording or line breaks fails the tests.
const char* const kTooManyInt3 = "Angivet HELTAL har FLER än 3 siffor!\r\n\r\nFelaktiga HELTALS-siffror!";
const char* const kPlus = "Angivet PLUS-tecken EJ tillåtet!\r\n\r\nAvser POSITIVA tal!";
const char* const kMinus = "Angivet MINUS-tecken EJ tillåtet!\r\n\r\nAvser NEGATIVA tal!";

// Inputs, then result and notice, then the three values the call may have rewritten.
struct CheckCase {
  const char* text;
  qint16 intDigits;
  qint16 decDigits;
  SignMode mode;
  qint16 result;
  const char* message;  // standard box text, "" when accepted
  const char* textAfter;
  qint16 intAfter;
  SignMode modeAfter;
};

class CheckNumberFormatTable : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckNumberFormatTable, RefusesWithItsReason) {
  const CheckCase& c = GetParam();
  QString text = U(c.text);
  qint16 intDigits = c.intDigits;
  SignMode mode = c.mode;
  NumberCheckResult r = CheckNumberFormat(text, intDigits, c.decDigits, mode);
  EXPECT_EQ(r.result, c.result);
  // An empty expected message means the check must produce no notice at all, not even an empty
  // kind.
  if (*c.message)
    EXPECT_EQ(r.notice, StandardBoxNotice(U(c.message)));
  else
    EXPECT_TRUE(r.notice.isEmpty()) << r.notice.text.toStdString();
  EXPECT_EQ(text, U(c.textAfter));
  EXPECT_EQ(intDigits, c.intAfter);
  EXPECT_EQ(mode, c.modeAfter);
}

// The index prefix keeps names unique where the text alone would clash, e.g. "1..2" and "1,,2"
// both become "1pp2".
std::string CaseName(const char* text, qint16 intDigits, qint16 decDigits, SignMode mode, size_t index) {
  std::string name = "n" + std::to_string(index) + "_int" + std::to_string(intDigits) + "_dec" +
                     std::to_string(decDigits) + "_mode" + std::to_string(mode) + "_";
  for (const char* p = text; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    else if (*p == '-') name += "minus";
    else if (*p == '+') name += "plus";
    else if (*p == '.' || *p == ',') name += "p";
    else name += "_";
  }
  return name;
}

// Lets gtest print a failing case as its quoted text instead of dumping the struct bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// In these cases a comma is rewritten to a point in the caller's text even when the input is
// refused ("1,,2" becomes "1..2"). A leading blank and letters after a digit ("1A") are accepted,
// but a leading letter is not. Mode 1 counts the plus as an integer digit, mode 3 gives the minus
// a position of its own, and mode 4 turns a negative entry into mode 2 with one integer digit
// fewer, e.g. "-5" with 3 becomes 2 and mode 2, while "5" stays at 3 and mode 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckNumberFormatTable,
    testing::Values(
        // int 3, dec 2, mode 0
        CheckCase{"12,5", 3, 2, 0, 0, "", "12.5", 3, 0}, CheckCase{"1234", 3, 2, 0, 1, kTooManyInt3, "1234", 3, 0},
        CheckCase{"1.234", 3, 2, 0, 1, "Angivna DECIMALER har FLER än 2 siffor!\r\n\r\nFelaktiga DECIMAL-siffror!",
                  "1.234", 3, 0},
        CheckCase{"-1", 3, 2, 0, 1, kMinus, "-1", 3, 0}, CheckCase{"+1", 3, 2, 0, 1, kPlus, "+1", 3, 0},
        CheckCase{".5", 3, 2, 0, 1, "Angivet TECKEN-värde [ . ] är EJ tillåtet!\r\n\r\nEndast NUMERISK tillåts!",
                  ".5", 3, 0},
        CheckCase{"1..2", 3, 2, 0, 1, "Angivet TECKEN-värde [ . ] är EJ tillåtet!\r\n\r\nInga DUBLETTER tillåts!",
                  "1..2", 3, 0},
        CheckCase{"1,,2", 3, 2, 0, 1, "Angivet TECKEN-värde [ . ] är EJ tillåtet!\r\n\r\nInga DUBLETTER tillåts!",
                  "1..2", 3, 0},
        CheckCase{"1A", 3, 2, 0, 0, "", "1A", 3, 0}, CheckCase{"", 3, 2, 0, 0, "", "", 3, 0},
        CheckCase{" 12.50", 3, 2, 0, 0, "", " 12.50", 3, 0},
        CheckCase{"A1", 3, 2, 0, 1, "Angivet TECKEN-värde [ A ] är EJ tillåtet!\r\n\r\nEndast NUMERISK tillåts!",
                  "A1", 3, 0},
        CheckCase{"5.5", 3, 0, 0, 1, "Angiven DECIMAL är EJ tillåten!\r\n\r\nAvser DECIMAL-position!", "5.5", 3, 0},
        // mode 1: plus allowed but takes an integer position
        CheckCase{"+12", 2, 0, 1, 1, "Angivet HELTAL har FLER än 2 siffor!\r\n\r\nFelaktiga HELTALS-siffror!", "+12",
                  2, 1},
        CheckCase{"+1", 2, 0, 1, 0, "", "+1", 2, 1}, CheckCase{"-1", 2, 0, 1, 1, kMinus, "-1", 2, 1},
        CheckCase{"++1", 3, 0, 1, 1, "Angivet TECKEN-värde [ + ] är EJ tillåtet!\r\n\r\nInga DUBLETTER tillåts!",
                  "++1", 3, 1},
        // mode 2
        CheckCase{"12", 3, 0, 2, 1, "Endast NEGATIVT angivet TAL accepteras!\r\n\r\nFelaktigt POSITIVT tal!", "12", 3,
                  2},
        CheckCase{"-12", 3, 0, 2, 0, "", "-12", 3, 2}, CheckCase{"+", 3, 0, 2, 1, kPlus, "+", 3, 2},
        CheckCase{"-", 3, 0, 2, 0, "", "-", 3, 2}, CheckCase{"-1234", 3, 0, 2, 1, kTooManyInt3, "-1234", 3, 2},
        // mode 3: the minus has its own position, the plus has not
        CheckCase{"-123", 3, 0, 3, 0, "", "-123", 3, 3}, CheckCase{"+123", 3, 0, 3, 1, kTooManyInt3, "+123", 3, 3},
        CheckCase{"+-1", 3, 2, 3, 0, "", "+-1", 3, 3},
        CheckCase{"--1..", 3, 2, 3, 1,
                  "Angivet TECKEN-värde [ . ] är EJ tillåtet!\r\n\r\nInga DUBLETTER tillåts!", "--1..", 3, 3},
        // mode 4 resolves into the caller's count and mode
        CheckCase{"-5", 3, 0, 4, 0, "", "-5", 2, 2}, CheckCase{"-", 3, 0, 4, 0, "", "-", 2, 2},
        CheckCase{"5", 3, 0, 4, 0, "", "5", 3, 0}, CheckCase{"-12", 3, 0, 4, 0, "", "-12", 2, 2},
        CheckCase{"-123", 3, 0, 4, 1, "Angivet HELTAL har FLER än 2 siffor!\r\n\r\nFelaktiga HELTALS-siffror!", "-123",
                  2, 2},
        CheckCase{"-1234", 4, 0, 4, 1, kTooManyInt3, "-1234", 3, 2}),
    [](const testing::TestParamInfo<CheckCase>& i) {
      return CaseName(i.param.text, i.param.intDigits, i.param.decDigits, i.param.mode, i.index);
    });

// Zero integer digits or a mode outside the range used above counts as a program error: result 1
// and a kind-3 notice listing the text and every parameter. The mode is printed right-aligned in
// two characters, so -1 fills both and leaves no blank after "Tecken:".
TEST(CheckNumberFormat, WrongParametersAreAProgramError) {
  struct Case {
    qint16 intDigits;
    SignMode mode;
    const char* message;
  } cases[] = {
      {0, 0,
       "Modulen TESTHTDM för KONTROLL får FELAKTIG parameter!\r\n\r\nTdString: 5\r\n\r\nHelTal: 0  (0 är ej "
       "tillåtet)\r\n\r\nDecTal: 2\r\n\r\nTecken: 0  (2/3 för minus)"},
      {3, 5,
       "Modulen TESTHTDM för KONTROLL får FELAKTIG parameter!\r\n\r\nTdString: 5\r\n\r\nHelTal: 3  (0 är ej "
       "tillåtet)\r\n\r\nDecTal: 2\r\n\r\nTecken: 5  (2/3 för minus)"},
      {3, -1,
       "Modulen TESTHTDM för KONTROLL får FELAKTIG parameter!\r\n\r\nTdString: 5\r\n\r\nHelTal: 3  (0 är ej "
       "tillåtet)\r\n\r\nDecTal: 2\r\n\r\nTecken:-1  (2/3 för minus)"},
  };
  for (const Case& c : cases) {
    QString text = "5";
    qint16 intDigits = c.intDigits;
    SignMode mode = c.mode;
    NumberCheckResult r = CheckNumberFormat(text, intDigits, 2, mode);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.notice, MessageNotice(3, U(c.message)));
  }
}

// Kind-2 warnings and kind-3 errors are expected in that order in the returned list.
struct FormatCase {
  const char* text;
  qint16 intDigits;
  qint16 decDigits;
  SignMode mode;
  const char* textAfter;
  qint16 intAfter;
  SignMode modeAfter;
  const char* warning;  // kind 2, "" none
  const char* error;    // kind 3, "" none
};

class FormatNumberFieldTable : public testing::TestWithParam<FormatCase> {};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

TEST_P(FormatNumberFieldTable, RightAlignsToTheFieldWidth) {
  const FormatCase& c = GetParam();
  QString text = U(c.text);
  qint16 intDigits = c.intDigits;
  SignMode mode = c.mode;
  // The call returns every notice it raised, so a case can expect a warning and an error together.
  QList<Notice> notices = FormatNumberField(text, intDigits, c.decDigits, mode);
  QList<Notice> expected;
  if (*c.warning) expected << MessageNotice(2, U(c.warning));
  if (*c.error) expected << MessageNotice(3, U(c.error));
  EXPECT_EQ(notices, expected) << (notices.isEmpty() ? std::string() : notices.last().text.toStdString());
  EXPECT_EQ(text, U(c.textAfter));
  EXPECT_EQ(intDigits, c.intAfter);
  EXPECT_EQ(mode, c.modeAfter);
}

// Widths follow FieldWidth, e.g. 3 integer digits and 2 decimals in mode 0 give 6, so "5" becomes
// "  5.00". Half rounds up ("12,345" gives " 12.35"), and zero with no decimals is all blanks.
// Text that needs too many integer digits, including "999.995" after rounding to 1000.00, is left
// as it was with an error. A negative value in mode 0 warns and switches to mode 2 with one
// integer digit fewer, so the width stays 6; in mode 1 it keeps 3 digits and grows to 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatNumberFieldTable,
    testing::Values(
        FormatCase{"5", 3, 2, 0, "  5.00", 3, 0, "", ""}, FormatCase{"0.5", 3, 2, 0, "  0.50", 3, 0, "", ""},
        FormatCase{"0,5", 3, 2, 0, "  0.50", 3, 0, "", ""}, FormatCase{"", 3, 2, 0, "  0.00", 3, 0, "", ""},
        FormatCase{"0.004", 3, 2, 0, "  0.00", 3, 0, "", ""}, FormatCase{"12,345", 3, 2, 0, " 12.35", 3, 0, "", ""},
        FormatCase{"1A", 3, 2, 0, "  1.00", 3, 0, "", ""}, FormatCase{"0", 3, 0, 0, "   ", 3, 0, "", ""},
        FormatCase{"42", 3, 0, 0, " 42", 3, 0, "", ""}, FormatCase{"1", 2, 4, 0, " 1.0000", 2, 0, "", ""},
        FormatCase{"12.5", 2, 2, 0, "12.50", 2, 0, "", ""}, FormatCase{" 2.50", 2, 2, 0, " 2.50", 2, 0, "", ""},
        FormatCase{"12345", 3, 2, 0, "12345", 3, 0, "",
                   "Modulen SPARHTDM för FORMATERING får FELAKTIG parameter!\r\n\r\nHelTal: 3 · Sträng :12345.00"
                   "\r\n\r\nTecken: 0  (2/3 för minus)"},
        FormatCase{"999.995", 3, 2, 0, "999.995", 3, 0, "",
                   "Modulen SPARHTDM för FORMATERING får FELAKTIG parameter!\r\n\r\nHelTal: 3 · Sträng :1000.00"
                   "\r\n\r\nTecken: 0  (2/3 för minus)"},
        // negative values
        FormatCase{"-5", 3, 2, 0, " -5.00", 2, 2,
                   "Tilldelat VÄRDE för FORMATERING är NEGATIVT och TECKEN-koden 0 ändras!\r\n\r\nVärde: -5", ""},
        FormatCase{"-5", 3, 2, 1, "  -5.00", 3, 2,
                   "Tilldelat VÄRDE för FORMATERING är NEGATIVT och TECKEN-koden 1 ändras!\r\n\r\nVärde: -5", ""},
        FormatCase{"-5", 3, 2, 4, " -5.00", 2, 2, "", ""}, FormatCase{"5", 3, 2, 4, "  5.00", 3, 0, "", ""},
        FormatCase{"-5", 3, 2, 2, "  -5.00", 3, 2, "", ""}, FormatCase{"5", 3, 2, 3, "   5.00", 3, 3, "", ""},
        FormatCase{"-0,5", 3, 1, 3, "  -0.5", 3, 3, "", ""}, FormatCase{"-2,5", 3, 0, 3, "  -2", 3, 3, "", ""},
        // int 1 with a negative value in mode 0 leaves no integer position: too wide
        FormatCase{"-5", 1, 2, 0, "-5", 0, 2,
                   "Tilldelat VÄRDE för FORMATERING är NEGATIVT och TECKEN-koden 0 ändras!\r\n\r\nVärde: -5",
                   "Modulen SPARHTDM för FORMATERING får FELAKTIG parameter!\r\n\r\nHelTal: 0 · Sträng :-5.00"
                   "\r\n\r\nTecken: 2  (2/3 för minus)"},
        // wrong parameters keep the text
        FormatCase{"5", 0, 2, 0, "5", 0, 0, "",
                   "Modulen SPARHTDM för FORMATERING får FELAKTIG parameter!\r\n\r\nHelTal: 0 · Sträng :5"
                   "\r\n\r\nTecken: 0  (2/3 för minus)"},
        FormatCase{"5", 3, 2, 7, "5", 3, 7, "",
                   "Modulen SPARHTDM för FORMATERING får FELAKTIG parameter!\r\n\r\nHelTal: 3 · Sträng :5"
                   "\r\n\r\nTecken: 7  (2/3 för minus)"},
        FormatCase{"5", 3, 400, 0, "5", 3, 0, "", "Modulen SPARTBLT för AVRUNDNING kan EJ utföras!\r\n\r\nIdString: 5"}),
    [](const testing::TestParamInfo<FormatCase>& i) {
      // The same naming rule as the check table, so both suites show their cases alike.
      return CaseName(i.param.text, i.param.intDigits, i.param.decDigits, i.param.mode, i.index);
    });

// The rounding examples of the currency window: RoundDecimal to the chosen
// decimals, then shown with 1 integer digit and 2 decimals.
TEST(FormatNumberField, RoundingExamples) {
  // Rows are decimals 0 to 2, columns the two values: 1.78 rounded to 1 decimal is 1.8 and is then
  // shown as "1.80" in a 1-digit, 2-decimal field of width 4.
  const char* expected[3][2] = {{"2.00", "2.00"}, {"1.80", "2.40"}, {"1.78", "2.43"}};
  const char* values[2] = {"1.78", "2.43"};
  for (qint16 decimals = 0; decimals < 3; ++decimals) {
    for (int row = 0; row < 2; ++row) {
      QString rounded;
      qint16 code = 0;
      // RoundDecimal writes its result to rounded, and a success leaves code at 0 with no notice.
      ASSERT_TRUE(RoundDecimal(values[row], rounded, decimals, code).isEmpty());
      qint16 intDigits = 1;
      SignMode mode = 0;
      EXPECT_TRUE(FormatNumberField(rounded, intDigits, 2, mode).isEmpty());
      EXPECT_EQ(rounded, expected[decimals][row]) << values[row] << " " << decimals;
    }
  }
}

// In these four cases the width is the integer digits, plus a point and the decimals when there
// are decimals, plus one for the sign in modes 2 and 3; e.g. (2,4,2) gives 2+1+4+1 = 8, and mode 1
// adds nothing.
TEST(FieldWidth, CountsPointDecimalsAndSign) {
  EXPECT_EQ(FieldWidth(3, 2, 0), 6);
  EXPECT_EQ(FieldWidth(3, 0, 1), 3);
  EXPECT_EQ(FieldWidth(2, 4, 2), 8);
  EXPECT_EQ(FieldWidth(3, 0, 3), 4);
}

}  // namespace
}  // namespace brq
