/*
 * Holds the settings of the three lookup programs in one static table, built on first use, and
 * finds a program's row by its exact name.
 */
#include "programs/families/lookup/lookupsettings.h"

namespace brq {

const QList<LookupSettings>& LookupPrograms() {
  // Built once, on the first call; the returned reference and the pointers handed out by
  // FindLookupProgram stay valid until the program ends.
  static const QList<LookupSettings> rows = {
      {QStringLiteral("BRQF00TT"), QStringLiteral("IST"), QStringLiteral(" BRQF00TT"),
       QStringLiteral(" IntraStat TransaktionsTyp!"), QStringLiteral("Calibri"), 12,
       QStringLiteral("Ovanstående uppgifter angiv- na via BRQ I01 programmet!"), 3405, 3585},
      {QStringLiteral("BRQF00TS"), QStringLiteral("ISS"), QStringLiteral(" BRQF00TS"),
       QStringLiteral(" IntraStat TransportSätt!"), QStringLiteral("MS Sans Serif"), 9.75,
       QStringLiteral("Ovanstående uppgifter angiv- na via BRQ I02 programmet!"), 3405, 3580},
      {QStringLiteral("BRQF00BK"), QStringLiteral("BAK"), QStringLiteral(" BRQF00BK"),
       QStringLiteral(" BearbetningsKoder!"), QStringLiteral("MS Sans Serif"), 9.75,
       QStringLiteral("Ovanstående uppgifter angiv- na via BRQ S05 programmet!"), 3420, 3585},
  };
  return rows;
}

// Linear search with an exact, case-sensitive name match; the first matching row wins.
const LookupSettings* FindLookupProgram(const QString& program) {
  for (const LookupSettings& s : LookupPrograms())
    if (s.program == program) return &s;
  return nullptr;
}

}  // namespace brq
