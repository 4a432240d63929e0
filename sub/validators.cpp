// The character-class tests (TESTALFA, TESTNMMR, TESTAANR, TESTBANR), the J/N
// flag test (TESTNEJA) and the bound and interval tests (TESTMINV, TESTMAXV,
// TESTIVFT).
#include "sub/validators.h"

#include "platform/qcp1252.h"
#include "sub/vbnum.h"

namespace brq {

// Start as navy text on white, the refused J/N colours, until TestYesNo first runs; the field
// layer casts these doubles to std::uint32_t.
double YesNoBackColour = 0xFFFFFF;
double YesNoForeColour = 0x800000;

QString RefusedCharacterText(QChar c) {
  return QStringLiteral("Angivet TECKEN-värde [ ") + c + QStringLiteral(" ] är EJ tillåtet!");
}

namespace {

// Bit flags, so TestCharacters can take any union of classes, such as kLetter | kDigit.
enum CharClass { kLetter = 1, kDigit = 2, kBlank = 4 };

// Upper-cases first through the CP-1252 mapping, so the lower-case forms of the same letters pass
// as well; any other accented letter is refused.
bool IsLetter(QChar c) {
  QChar u = Cp1252Upper(c);
  return (u >= QLatin1Char('A') && u <= QLatin1Char('Z')) || u == QChar(0xC5) || u == QChar(0xC4) ||
         u == QChar(0xD6);
}

// Refuses at the first character that is in none of the asked classes; its refusal names that
// character, then the allowed-classes text. An empty text is accepted, and the text comes back
// unchanged either way.
ValidationResult TestCharacters(const QString& text, int classes, const QString& allowed) {
  for (QChar c : text) {
    bool ok = ((classes & kLetter) && IsLetter(c)) || ((classes & kDigit) && IsDigitChar(c)) ||
              ((classes & kBlank) && c == QLatin1Char(' '));
    if (!ok) return {1, text, StandardBoxNotice(JoinParagraphs({RefusedCharacterText(c), allowed}))};
  }
  return {0, text, {}};
}

}  // namespace

ValidationResult TestLetters(const QString& text) {
  return TestCharacters(text, kLetter, QStringLiteral("Endast ALFA tillåts!"));
}

ValidationResult TestDigits(const QString& text) {
  return TestCharacters(text, kDigit, QStringLiteral("Endast NUMERISK tillåts!"));
}

ValidationResult TestLettersDigits(const QString& text) {
  return TestCharacters(text, kLetter | kDigit, QStringLiteral("Endast ALFA/NUMERISK tillåts!"));
}

ValidationResult TestBlankLettersDigits(const QString& text) {
  return TestCharacters(text, kBlank | kLetter | kDigit, QStringLiteral("Endast BLANK/ALFA/NUMERISK tillåts!"));
}

// Only a whole text of "+" or "-" is mapped, so "+J" is refused. The upper-cased text is returned
// even when refused, and the shared colours change on every call, accepted or not.
ValidationResult TestYesNo(const QString& text) {
  QString t = Cp1252Upper(text);
  if (t == QLatin1String("-")) t = QStringLiteral("N");
  if (t == QLatin1String("+")) t = QStringLiteral("J");
  if (t == QLatin1String("J") || t == QLatin1String("N")) {
    YesNoForeColour = 0xFFFFFF;
    YesNoBackColour = t == QLatin1String("J") ? 0x8000 : 0xC0;
    return {0, t, {}};
  }
  YesNoBackColour = 0xFFFFFF;
  YesNoForeColour = 0x800000;
  return {1, t,
          StandardBoxNotice(JoinParagraphs({QStringLiteral("Endast TECKEN-värdet [ J ] eller [ N ] tillåtes!"),
                                            QStringLiteral("Angivet EJ tillåtet!")}))};
}


namespace {

// Removes every blank, inner ones too: "1 000" becomes "1000".
QString WithoutBlanks(QString s) { return s.remove(QLatin1Char(' ')); }

// -1 when value lies below the limit, 0 equal, 1 above; type "A" as text, "N" as numbers.
int CompareByType(const QString& value, const QString& limit, const QString& type) {
  if (type == QLatin1String("A")) {
    // Text order by UTF-16 code units, so case counts and "10" lies below "9".
    int c = QString::compare(value, limit);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Val reads only the leading number, so a text with no number compares as 0.
  return Val(WithoutBlanks(value)).compare(Val(WithoutBlanks(limit)));
}

ValidationResult TestBound(const QString& value, const QString& limit, const QString& type, bool isMinimum) {
  // The type is checked before any comparison; a wrong type is reported as a message of kind 3 and
  // the value refused.
  if (type != QLatin1String("A") && type != QLatin1String("N")) {
    return {1, value,
            MessageNotice(3, JoinParagraphs({isMinimum
                                                 ? QStringLiteral("Modulen TESTMINV för MINVÄRDE får FELAKTIG parameter!")
                                                 : QStringLiteral("Modulen TESTMAXV för MAXVÄRDE får FELAKTIG parameter!"),
                                             QStringLiteral("Typen: ") + type}))};
  }
  int c = CompareByType(value, limit, type);
  // A value equal to the limit passes both tests.
  if (isMinimum ? c >= 0 : c <= 0) return {0, value, {}};
  // The message shows the value without its blanks but the limit as given.
  QString first = QStringLiteral("Värdet '") + WithoutBlanks(value) +
                  (isMinimum ? QStringLiteral("' är MINDRE än '") + limit + QStringLiteral("' som MIN-värde!")
                             : QStringLiteral("' är STÖRRE än '") + limit + QStringLiteral("' som MAX-värde!"));
  return {1, value, StandardBoxNotice(JoinParagraphs({first, QStringLiteral("Typ: ") + type}))};
}

}  // namespace

ValidationResult TestNotBelowMinimum(const QString& value, const QString& minimum, const QString& type) {
  return TestBound(value, minimum, type, true);
}

ValidationResult TestNotAboveMaximum(const QString& value, const QString& maximum, const QString& type) {
  return TestBound(value, maximum, type, false);
}

Notice ReportIntervalError(const QString& from, const QString& to, const QString& reason) {
  return MessageNotice(2, JoinParagraphs({QStringLiteral("Angivet INTERVALL-data '") + from + QStringLiteral("'-'") +
                                              to + QStringLiteral("' är EJ eccepterat!"),
                                          reason}));
}

ValidationResult TestIntervalOrder(const QString& from, const QString& to) {
  // Compared as text, as for type A: "10" to "9" is accepted. An empty from with a filled to is
  // accepted, a filled from with an empty to refused. The from text is handed back.
  if ((from.isEmpty() && to.isEmpty()) || QString::compare(from, to) <= 0) return {0, from, {}};
  return {1, from, ReportIntervalError(from, to, QStringLiteral("Värdet FR.O.M är STÖRRE än T.O.M angivet!"))};
}

}  // namespace brq
