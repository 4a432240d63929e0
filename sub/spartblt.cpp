/*
 * Field-filling, trimming and rounding helpers built on two scans, one for trailing blanks and one
 * for leading blanks. Each pad routine first trims the side it fills, then either fills to the
 * width or returns the kind 3 overflow report, which the caller shows. RoundDecimal accepts a
 * comma or a point, checks that the scaled value stays in range before rounding, and writes its
 * result with a point.
 */
#include "sub/spartblt.h"

#include "sub/vbnum.h"
#include "sub/vbstr.h"

namespace brq {

namespace {

const QChar kBlank = QLatin1Char(' ');

// Index just past the last non-blank character; 0 for an empty or all-blank text.
qsizetype TrailingBlankStart(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == kBlank) --end;
  return end;
}

qsizetype LeadingBlankCount(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == kBlank) ++i;
  return i;
}

// The fill character: the first character of the given text. An empty fill
// would never reach the width, so it fills with blanks.
QChar FillOf(const QString& fillChar) { return fillChar.isEmpty() ? kBlank : fillChar[0]; }

// The largest count of digits before the point that the run-time library's
// numbers hold (about 1.8 x 10^308).
constexpr int kMaxIntegerDigits = 308;

}  // namespace

void TrimRightLength(QString& text, qint16& length) {
  text.truncate(TrailingBlankStart(text));
  length = static_cast<qint16>(text.size());
}

void TrimLeftLength(QString& text, qint16& length) {
  text.remove(0, LeadingBlankCount(text));
  length = static_cast<qint16>(text.size());
}

// Only the space character is removed; tabs and other white space stay.
void RemoveBlanks(const QString& text, QString& result, qint16& length) {
  result = text;
  result.remove(kBlank);
  length = static_cast<qint16>(result.size());
}

Notice ReportPaddingOverflow(const QString& fillChar, const QString& modeWord, qint16 width, qint16 length) {
  return MessageNotice(
      3, JoinParagraphs({QStringLiteral("För TECKEN-utfyllnad ") + modeWord +
                             QStringLiteral(" har STRÄNGEN redan FLER tilllåtna TECKEN än TILL-delas!"),
                         QStringLiteral("Tecken: ") + fillChar + DotSeparatorText() + QStringLiteral("Stränglängd:") +
                             StrNum(length) + DotSeparatorText() + QStringLiteral("Tilldelas:") + StrNum(width)}));
}

// Example: "AB  " with fill "." and width 5 gives "AB..."; a negative width always reports,
// because no size is below it.
Notice PadAfter(QString& text, const QString& fillChar, qint16 width) {
  text.truncate(TrailingBlankStart(text));
  if (text.size() > width)
    return ReportPaddingOverflow(fillChar, QStringLiteral("EFTER"), width, static_cast<qint16>(text.size()));
  text += QString(width - text.size(), FillOf(fillChar));
  return {};
}

// Example: "  42" with fill "0" and width 5 gives "00042"; only the first character of a longer
// fill is used.
Notice PadBefore(QString& text, const QString& fillChar, qint16 width) {
  text.remove(0, LeadingBlankCount(text));
  if (text.size() > width)
    return ReportPaddingOverflow(fillChar, QStringLiteral("FÖRE"), width, static_cast<qint16>(text.size()));
  text.prepend(QString(width - text.size(), FillOf(fillChar)));
  return {};
}

Notice PadWithLeader(QString& text, const QString& fillChar, qint16 length, qint16 width) {
  // Every check comes before the text is touched, so a rejected call leaves it exactly as passed.
  if (length > width || fillChar.size() != 1 || width == 0 || length < 0)
    return ReportPaddingOverflow(fillChar, QStringLiteral("VALT"), width, length);
  // Example: "ABCD  " with length 3 and width 6 gives "ABC   "; "A" with fill ".", length 3 and
  // width 5 gives "A..  ".
  text.truncate(TrailingBlankStart(text));
  text.truncate(length);
  text += QString(length - text.size(), fillChar[0]);
  text += QString(width - text.size(), kBlank);
  return {};
}

Notice PadAfterBlanks(QString& text, qint16 width) { return PadAfter(text, QStringLiteral(" "), width); }

Notice PadBeforeBlanks(QString& text, qint16 width) { return PadBefore(text, QStringLiteral(" "), width); }

Notice PadBeforeZeros(QString& text, qint16 width) { return PadBefore(text, QStringLiteral("0"), width); }

void NormalizeDecimalText(QString& text) {
  // The comma becomes a point before the blanks go, so "1 234,5" becomes "1234.5".
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  text.remove(kBlank);
}

Notice RoundDecimal(const QString& text, QString& resultText, qint16 decimals, qint16& resultCode) {
  // The code is reset first, so a successful call always reports 0 whatever the caller left in it.
  resultCode = 0;
  QString copy = text;
  NormalizeDecimalText(copy);
  Decimal v = Val(copy);
  // v x 10^decimals and 10^decimals must stay within the run-time library's numbers.
  // (10^decimals below the smallest of them is 0, and the division fails.)
  if (decimals > kMaxIntegerDigits || decimals < -kMaxIntegerDigits || IntegerDigitCount(v) + decimals > kMaxIntegerDigits) {
    resultCode = 1;
    return MessageNotice(3, JoinParagraphs({QStringLiteral("Modulen SPARTBLT för AVRUNDNING kan EJ utföras!"),
                                            QStringLiteral("IdString: ") + text}));
  }
  // Example: "1,25" with 1 decimal gives Int(0.5 + 12.5) / 10 = 1.3; the blank is stripped and any
  // comma turned into a point, so the result always uses a point.
  QString r = StrNum(RoundHalfUp(v, decimals));
  r.remove(kBlank);
  r.replace(QLatin1Char(','), QLatin1Char('.'));
  resultText = r;
  return {};
}

}  // namespace brq
