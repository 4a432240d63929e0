// The parts of the read-by-code routines that need no record call (module READBRQS).
#include "sub/brq_data.h"

namespace brq {

namespace {

// Blanks become middle dots so they can be seen in the message; for example, "AB C" becomes
// "AB·C".
QString Dotted(QString s) { return s.replace(QLatin1Char(' '), kMiddleDotChar); }

}  // namespace

Notice MissingRegisterCodeNotice(const QString& prefix, const QString& code) {
  return MessageNotice(2, JoinParagraphs({QStringLiteral("Angiven BARQVIST-kod '") + Dotted(code) +
                                              QStringLiteral("' för '") + Dotted(prefix) +
                                              QStringLiteral("' finns EJ och MÅSTE registreras!"),
                                          QStringLiteral("Skall REGISTRERAS via PROGRAM för VÅRD i BRQ-systemet!")}));
}

// The code's current length decides how many trailing characters are taken: with a 4-character
// code, "XY1234" gives "1234". On false, `code` is left unchanged.
bool TakeNextRegisterCode(const QString& returnedKey, const QString& prefix, QString& code) {
  if (!returnedKey.startsWith(prefix)) return false;
  code = returnedKey.right(code.size());
  return true;
}

}  // namespace brq
