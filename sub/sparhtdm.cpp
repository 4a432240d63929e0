/*
 * Turns a numeric text into its right-aligned display form, step by step: it checks the
 * parameters, rounds through RoundDecimal, settles the sign mode, formats to decDigits and fills
 * with blanks to the width FieldWidth gives. No notice is shown here; each goes into the returned
 * list in the order it arose. intDigits and signMode are in-out: mode 4 resolves to 0 or 2 by the
 * value's sign, and a negative value in mode 0 or 1 is moved to mode 2.
 */
#include "sub/sparhtdm.h"

#include "sub/spartblt.h"
#include "sub/vbnum.h"
#include "sub/vbstr.h"

namespace brq {

namespace {

// Kind 3 report that echoes the digit count, the text and the sign mode the caller passed.
Notice ParameterNotice(qint16 intDigits, SignMode signMode, const QString& text) {
  return MessageNotice(3, JoinParagraphs({
                              QStringLiteral("Modulen SPARHTDM för FORMATERING får FELAKTIG parameter!"),
                              QStringLiteral("HelTal:") + StrNum(intDigits) + DotSeparatorText() +
                                  QStringLiteral("Sträng :") + text,
                              QStringLiteral("Tecken:") + StrNum(signMode) + QStringLiteral("  (2/3 för minus)"),
                          }));
}

}  // namespace

// The warning is built before the mode changes, so it names the caller's original mode; only mode
// 0 gives up an integer digit, mode 1 keeps its count.
Notice AdjustNegativeSignMode(const QString& work, qint16& intDigits, SignMode& signMode) {
  Notice n = MessageNotice(
      2, JoinParagraphs({QStringLiteral("Tilldelat VÄRDE för FORMATERING är NEGATIVT och TECKEN-koden") +
                             StrNum(signMode) + QStringLiteral(" ändras!"),
                         QStringLiteral("Värde: ") + work}));
  if (signMode == 0) --intDigits;
  signMode = 2;
  return n;
}

QList<Notice> FormatNumberField(QString& text, qint16& intDigits, qint16 decDigits, SignMode& signMode) {
  // No digits before the point, or a mode outside 0..4, returns only the parameter report and
  // leaves text as it was.
  if (intDigits == 0 || signMode < 0 || signMode > 4) return {ParameterNotice(intDigits, signMode, text)};
  QString work;
  qint16 status = 0;
  Notice rounding = RoundDecimal(text, work, decDigits, status);
  // A rounding failure returns the rounding report alone; text is untouched.
  if (status == 1) return {rounding};

  QList<Notice> notices;
  // Mode 4 decides by sign: work "-3.5" with intDigits 4 becomes intDigits 3 and mode 2, so the
  // check below no longer fires; a lone "-" counts as negative.
  if (signMode == 4) {
    if (!Val(work).isNegative() && work != QLatin1String("-")) {
      signMode = 0;
    } else {
      --intDigits;
      signMode = 2;
    }
  }
  if (signMode < 2 && work.contains(QLatin1Char('-'))) notices << AdjustNegativeSignMode(work, intDigits, signMode);
  if (work.isEmpty()) work = QStringLiteral("0");

  QString formatted = FormatNumberPattern(Val(work), decDigits);
  const qint16 width = FieldWidth(intDigits, decDigits, signMode);
  NormalizeDecimalText(formatted);
  // Example: a width of 7 and "12.50" give two blanks, then "12.50"; a longer result reports with
  // the formatted text and leaves text unchanged.
  if (formatted.size() <= width)
    text = QString(width - formatted.size(), QLatin1Char(' ')) + formatted;
  else
    notices << ParameterNotice(intDigits, signMode, formatted);
  return notices;
}

}  // namespace brq
