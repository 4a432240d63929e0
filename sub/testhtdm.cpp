/*
 * Checks a typed number against the digits allowed before and after the point and a sign mode. The
 * result is either empty or 1 with a refusal notice. CheckNumberFormat may change the caller's
 * text (a comma becomes a point) and, in mode 4, intDigits and signMode. FieldWidth gives how many
 * characters such a number takes.
 */
#include "sub/testhtdm.h"

#include "sub/validators.h"
#include "sub/vbnum.h"
#include "sub/vbstr.h"

namespace brq {

qint16 FieldWidth(qint16 intDigits, qint16 decDigits, SignMode signMode) {
  // For example, 5 integer digits, 2 decimals and mode 2 give 5+1+2+1 = 9; 5 digits, no decimals
  // and mode 0 give 5.
  return static_cast<qint16>(intDigits + (decDigits > 0 ? 1 + decDigits : 0) +
                             (signMode == 2 || signMode == 3 ? 1 : 0));
}

namespace {

Notice Refusal(const QString& first, const QString& second) {
  return StandardBoxNotice(JoinParagraphs({first, second}));
}

}  // namespace

NumberCheckResult CheckNumberFormat(QString& text, qint16& intDigits, qint16 decDigits, SignMode& signMode) {
  // Bad parameters, meaning intDigits 0 or a sign mode outside 0 to 4, give a kind-3 message
  // instead of a box.
  if (intDigits == 0 || signMode < 0 || signMode > 4) {
    return {1, MessageNotice(3, JoinParagraphs({
                                    QStringLiteral("Modulen TESTHTDM för KONTROLL får FELAKTIG parameter!"),
                                    QStringLiteral("TdString: ") + text,
                                    QStringLiteral("HelTal:") + StrNum(intDigits) + QStringLiteral("  (0 är ej tillåtet)"),
                                    QStringLiteral("DecTal:") + StrNum(decDigits),
                                    QStringLiteral("Tecken:") + StrNum(signMode) + QStringLiteral("  (2/3 för minus)"),
                                }))};
  }
  // Empty text is accepted without any change.
  if (text.isEmpty()) return {};
  if (signMode == 4) {
    // In mode 4 the text decides: a lone "-" or a value Val reads as negative gives one integer
    // digit to the minus and switches to mode 2; anything else switches to mode 0.
    if (text == QLatin1String("-") || Val(text).isNegative()) {
      --intDigits;
      signMode = 2;
    } else {
      signMode = 0;
    }
  }
  const bool isSigned = signMode > 0;
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  const qsizetype plus = text.count(QLatin1Char('+'));
  const qsizetype points = text.count(QLatin1Char('.'));
  const qsizetype minus = text.count(QLatin1Char('-'));

  // From the checks, mode 0 refuses both signs, mode 1 refuses a minus, mode 2 requires a minus
  // and refuses a plus, and mode 3 takes either sign.
  if (plus > 0 && (signMode == 0 || signMode == 2))
    return {1, Refusal(QStringLiteral("Angivet PLUS-tecken EJ tillåtet!"), QStringLiteral("Avser POSITIVA tal!"))};
  if (minus > 0 && (signMode == 0 || signMode == 1))
    return {1, Refusal(QStringLiteral("Angivet MINUS-tecken EJ tillåtet!"), QStringLiteral("Avser NEGATIVA tal!"))};
  if (signMode == 2 && minus == 0)
    return {1, Refusal(QStringLiteral("Endast NEGATIVT angivet TAL accepteras!"),
                       QStringLiteral("Felaktigt POSITIVT tal!"))};
  if (points > 0 && decDigits == 0)
    return {1, Refusal(QStringLiteral("Angiven DECIMAL är EJ tillåten!"), QStringLiteral("Avser DECIMAL-position!"))};
  if (plus > 1 || points > 1 || minus > 1) {
    // When several kinds are doubled, the plus is named first, then the point, then the minus.
    QChar twice = plus > 1 ? QLatin1Char('+') : (points > 1 ? QLatin1Char('.') : QLatin1Char('-'));
    return {1, Refusal(RefusedCharacterText(twice), QStringLiteral("Inga DUBLETTER tillåts!"))};
  }
  // A lone sign is accepted as typing in progress.
  if (text == QLatin1String("+") || text == QLatin1String("-")) return {};

  const QChar first = text[0];
  // Only the first character is checked here.
  if (!IsDigitChar(first) && first != QLatin1Char('+') && first != QLatin1Char('-') && first != QLatin1Char(' '))
    return {1, Refusal(RefusedCharacterText(first), QStringLiteral("Endast NUMERISK tillåts!"))};

  const qsizetype point = text.indexOf(QLatin1Char('.'));
  const qsizetype intLength = point < 0 ? text.size() : point;
  const qsizetype decLength = point < 0 ? 0 : text.size() - point - 1;
  // The minus counts in intLength, so with intDigits 3 the text "-123" has length 4, which is
  // within 3+1.
  const int signRoom = (minus > 0 && isSigned) ? 1 : 0;
  if (intDigits > 0 && intLength > intDigits + signRoom)
    return {1, Refusal(QStringLiteral("Angivet HELTAL har FLER än") + StrNum(intDigits) + QStringLiteral(" siffor!"),
                       QStringLiteral("Felaktiga HELTALS-siffror!"))};
  // With decDigits 2, "12.345" has decLength 3 and is refused.
  if (decDigits > 0 && decLength > decDigits)
    return {1, Refusal(QStringLiteral("Angivna DECIMALER har FLER än") + StrNum(decDigits) + QStringLiteral(" siffor!"),
                       QStringLiteral("Felaktiga DECIMAL-siffror!"))};
  return {};
}

}  // namespace brq
