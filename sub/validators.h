#pragma once
// Character and value validators of the field entry. Each answers 0 (accepted)
// or 1 (refused) and hands back the text the caller's field is to hold and the
// refusal to show: the standard warning box titled "Felmeddelande", or, for a
// wrong call (a type letter that is not "A" or "N", a reversed interval),
// ShowMessage with its kind.
#include <QString>

#include "sub/notice.h"

namespace brq {

// "Angivet TECKEN-värde [ c ] är EJ tillåtet!": the first paragraph of every
// refusal that names a character.
QString RefusedCharacterText(QChar c);

struct [[nodiscard]] ValidationResult {
  qint16 result = 0;  // 0 accepted, 1 refused
  QString text;       // the caller's text, as the validator leaves it
  Notice notice;
};

// Letters are A-Z, Å, Ä, Ö after upper-casing (so a-z, å, ä, ö pass too);
// digits 0-9. Each test stops at the first refused character and names it.
ValidationResult TestLetters(const QString& text);             // TESTALFA
ValidationResult TestDigits(const QString& text);              // TESTNMMR
ValidationResult TestLettersDigits(const QString& text);       // TESTAANR
ValidationResult TestBlankLettersDigits(const QString& text);  // TESTBANR

// TESTNEJA: upper-cases the text, "+" becomes "J" and "-" becomes "N"; then
// "J" or "N" is accepted. Sets YesNoBackColour and YesNoForeColour, which the
// caller paints the J/N field with: white text on green (&H8000) for "J", on
// red (&HC0) for "N"; navy (&H800000) on white for a refused text.
ValidationResult TestYesNo(const QString& text);
extern double YesNoBackColour;
extern double YesNoForeColour;

// TESTMINV / TESTMAXV: type "A" compares the texts as given; type "N" reads
// both as numbers after every blank is removed. Any other type (lower case
// too) is a wrong call.
ValidationResult TestNotBelowMinimum(const QString& value, const QString& minimum, const QString& type);
ValidationResult TestNotAboveMaximum(const QString& value, const QString& maximum, const QString& type);

// TESTIVFT: accepted when both are empty or from is not greater than to (as
// text). The caller holds the event suppression while it shows the refusal.
ValidationResult TestIntervalOrder(const QString& from, const QString& to);
Notice ReportIntervalError(const QString& from, const QString& to, const QString& reason);

}  // namespace brq
