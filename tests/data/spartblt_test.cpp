/*
 * Tests the string helpers for trimming, padding to a width with a fill character, padding with a
 * leader, and reading and rounding decimal text. The padding helpers return an empty notice on
 * success and a kind-3 notice stating the fill, the string length and the width when the text is
 * already too long; the checks show what each helper leaves in the text in both cases. The
 * rounding tests check the written form of the result and the code and notice given when the
 * numbers cannot be held.
 */
#include <gtest/gtest.h>

#include "sub/spartblt.h"

namespace brq {
namespace {

// The fill here is a blank, so a blank stands after "Tecken:"; the length 6 is compared against a
// width of 5.
const QString kEfterOverflow = QString::fromUtf8(
    "För TECKEN-utfyllnad EFTER har STRÄNGEN redan FLER tilllåtna TECKEN än TILL-delas!\r\n\r\n"
    "Tecken:   · Stränglängd: 6 · Tilldelas: 5");

TEST(Trim, RemovesBlanksOnlyAndReportsTheLength) {
  // Only blanks are trimmed: the tab between A and B stays, and len receives the new length, 5 and
  // then 3.
  QString t = "  A\tB  ";
  qint16 len = -1;
  TrimRightLength(t, len);
  EXPECT_EQ(t, "  A\tB");
  EXPECT_EQ(len, 5);
  TrimLeftLength(t, len);
  EXPECT_EQ(t, "A\tB");
  EXPECT_EQ(len, 3);
  QString r;
  // RemoveBlanks also drops inner blanks and writes to a separate output.
  RemoveBlanks(" A B ", r, len);
  EXPECT_EQ(r, "AB");
  EXPECT_EQ(len, 2);
}

TEST(Pad, FillsToWidthOrReportsTheOverflow) {
  // Trailing blanks count toward the width, so "ABC  " already fits 5 and is left as it is.
  QString t = "ABC  ";
  EXPECT_TRUE(PadAfterBlanks(t, 5).isEmpty());
  EXPECT_EQ(t, "ABC  ");

  t = "ABCDEF";
  Notice n = PadAfterBlanks(t, 5);
  EXPECT_EQ(n, MessageNotice(3, kEfterOverflow));
  EXPECT_EQ(t, "ABCDEF");

  t = "ABCDEF  ";
  // PadAfter trims trailing blanks first, and the trimmed "ABCDEF" stays in t even though its 6
  // characters still overflow 5.
  n = PadAfter(t, "x", 5);
  EXPECT_EQ(t, "ABCDEF") << "left trimmed";
  EXPECT_TRUE(n.text.contains(QString::fromUtf8("Tecken: x · Stränglängd: 6")));

  t = " 7";
  // Leading blanks are trimmed before the zeros are added: " 7" becomes "7" and then "007".
  EXPECT_TRUE(PadBeforeZeros(t, 3).isEmpty());
  EXPECT_EQ(t, "007");
  t = "";
  EXPECT_TRUE(PadBeforeZeros(t, 2).isEmpty());
  EXPECT_EQ(t, "00");
  t = "  AB";
  // PadBefore trims leading blanks first, so "  AB" already fits width 2.
  EXPECT_TRUE(PadBefore(t, "xyz", 2).isEmpty());
  EXPECT_EQ(t, "AB");
  t = "AB";
  EXPECT_TRUE(PadBefore(t, "xyz", 4).isEmpty());
  EXPECT_EQ(t, "xxAB") << "the first character of a longer fill";
  t = "AB";
  EXPECT_TRUE(PadAfter(t, "", 4).isEmpty());
  EXPECT_EQ(t, "AB  ") << "an empty fill fills with blanks";

  t = "  1234";
  // As with PadAfter, the trim stays in t even though "1234" still overflows 3 and a notice is
  // returned.
  n = PadBeforeBlanks(t, 3);
  EXPECT_EQ(t, "1234");
  EXPECT_EQ(n.text, QString::fromUtf8("För TECKEN-utfyllnad FÖRE har STRÄNGEN redan FLER tilllåtna TECKEN än "
                                      "TILL-delas!\r\n\r\nTecken:   · Stränglängd: 4 · Tilldelas: 3"));
}

TEST(Pad, WithLeader) {
  const QString o = QString::fromUtf8("ö");
  QString t = "V";
  // The expected results fit this reading: trailing blanks are trimmed, the text is cut or filled
  // with the leader up to the third argument, then padded with blanks to the fourth. "V" with ö, 4
  // and 4 gives "Vööö"; "ABC" with 2 and 5 gives "AB   ".
  EXPECT_TRUE(PadWithLeader(t, o, 4, 4).isEmpty());
  EXPECT_EQ(t, QString::fromUtf8("Vööö"));

  t = "V";
  // A leader length above the width is refused and t is kept.
  Notice n = PadWithLeader(t, o, 5, 4);
  EXPECT_EQ(t, "V");
  EXPECT_EQ(n, MessageNotice(3, QString::fromUtf8("För TECKEN-utfyllnad VALT har STRÄNGEN redan FLER tilllåtna "
                                                  "TECKEN än TILL-delas!\r\n\r\nTecken: ö · Stränglängd: 5 · "
                                                  "Tilldelas: 4")));
  t = "ABC";
  EXPECT_TRUE(PadWithLeader(t, " ", 2, 5).isEmpty());
  EXPECT_EQ(t, "AB   ");
  for (const QString& fill : {QString(), QString("ab")}) {
    t = "ABC";
    // The fill must be exactly one character; empty or two-character fills are refused and leave t
    // unchanged.
    EXPECT_FALSE(PadWithLeader(t, fill, 2, 5).isEmpty());
    EXPECT_EQ(t, "ABC");
  }
  t = "ABC";
  EXPECT_FALSE(PadWithLeader(t, " ", 0, 0).isEmpty()) << "width 0";
  t = "A  ";
  EXPECT_TRUE(PadWithLeader(t, "-", 3, 5).isEmpty());
  EXPECT_EQ(t, "A--  ") << "trailing blanks go before the leader";
}

TEST(RoundDecimal, ReadsCommaOrPointAndWritesWithoutBlank) {
  // Blanks are removed and a comma becomes a point before parsing.
  QString s = "1 234,5";
  NormalizeDecimalText(s);
  EXPECT_EQ(s, "1234.5");

  struct Case {
    const char* in;
    qint16 decimals;
    const char* out;
  } cases[] = {
      {"2,5", 0, "3"},      {"-2,5", 0, "-2"},    {"abc", 0, "0"},       {"1,26", 1, "1.3"},  {"0,04", 1, "0"},
      {"0.05", 2, ".05"},   {" 1 234,567", 2, "1234.57"}, {"-0,5", 1, "-.5"}, {"", 2, "0"},  {"1.78", 0, "2"},
      {"125", -1, "130"},   {"1E2", 0, "1"},
  };
  // In these cases ties round toward the larger value ("-2,5" gives "-2"), unreadable or empty
  // text gives "0", a result below 1 drops the leading zero (".05", "-.5"), negative decimals
  // round to tens ("125" gives "130"), and "1E2" is read only as far as "1".
  for (const Case& c : cases) {
    // out and code start with other values, so the checks prove that the call writes both.
    QString out = "unchanged";
    qint16 code = 9;
    EXPECT_TRUE(RoundDecimal(QString::fromUtf8(c.in), out, c.decimals, code).isEmpty());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.in;
  }
}

TEST(RoundDecimal, ReportsWhatTheNumbersCannotHold) {
  // The three failing cases are 400 decimals, 10^300 with 10 decimals and -400 decimals; each must
  // give code 1, leave out unchanged and end its notice with the input text.
  const QString huge = "1" + QString(300, QLatin1Char('0'));  // 10^300
  for (auto [text, decimals] : {std::pair{QString("1"), 400}, std::pair{huge, 10}, std::pair{QString("1"), -400}}) {
    QString out = "old";
    qint16 code = 0;
    Notice n = RoundDecimal(text, out, static_cast<qint16>(decimals), code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "old");
    EXPECT_EQ(n, MessageNotice(3, QString::fromUtf8("Modulen SPARTBLT för AVRUNDNING kan EJ utföras!\r\n\r\n"
                                                    "IdString: ") +
                                      text));
  }
}

}  // namespace
}  // namespace brq
