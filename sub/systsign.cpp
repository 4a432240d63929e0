// The user record's J/N flags (module SYSTSIGN) and the field changes of the
// menu's write (module WRITSIGN).
#include "sub/notice.h"
#include "sub/sys_sign.h"

namespace brq {

namespace {

// Anything other than exactly "J" or "N" takes the fallback, including a blank or a lowercase "j".
void DefaultUnlessJN(SignRecord& r, int column, const char* fallback) {
  SignColumns f{column, 1};
  QString v = r.Field(f);
  if (v != QLatin1String("J") && v != QLatin1String("N")) r.SetField(f, QString::fromLatin1(fallback));
}

}  // namespace

void NormaliseSignFlags(SignRecord& record) {
  for (int c : {213, 214, 215, 216, 199, 195}) DefaultUnlessJN(record, c, "N");
  DefaultUnlessJN(record, kHelpTextFlag.column, "J");
  DefaultUnlessJN(record, kMenuTextFlag.column, "J");
  // Column 200 is normalised before the test below, so a blank there becomes "N" and triggers the
  // blanking.
  for (int c : {200, 129, 130, 131, 132, 133, 201, 202, 203}) DefaultUnlessJN(record, c, "N");
  if (record.Field({200, 1}) == QLatin1String("N")) {
    // Empty text is filled out to eight blanks. Columns 129 and 130 become "N" even if they held
    // "J".
    record.SetField({121, 8}, QString());
    record.SetField({129, 1}, QStringLiteral("N"));
    record.SetField({130, 1}, QStringLiteral("N"));
  }
}

Notice CheckSignWriteKind(const QString& kind, const QString& menuFlag, const QString& userSign) {
  // The match is exact and case-sensitive; an accepted kind gives an empty Notice.
  for (const char* ok : {"I", "U", "J", "N"})
    if (kind == QLatin1String(ok)) return {};
  return MessageNotice(3, JoinParagraphs({QStringLiteral("Skrivning SIGNATUR-identitet '") + userSign +
                                              QStringLiteral("' har EJ godkänd J/N-kod!"),
                                          QStringLiteral("Hjälptext: ") + kind + DotSeparatorText() +
                                              QStringLiteral("Menytext: ") + menuFlag}));
}

void ApplySignWrite(SignRecord& record, const QString& kind, const QString& menuFlag, const QString& todayYmd,
                    const QString& hhmm) {
  if (kind == QLatin1String("I")) {
    record.SetField(kSignInDate, todayYmd);
    record.SetField(kSignInTime, hhmm);
  } else if (kind == QLatin1String("U")) {
    record.SetField(kSignOffDate, todayYmd);
    record.SetField(kSignOffTime, hhmm);
  } else if (kind == QLatin1String("J") || kind == QLatin1String("N")) {
    record.SetField(kHelpTextFlag, kind);
    record.SetField(kMenuTextFlag, menuFlag);
  }
}

}  // namespace brq
