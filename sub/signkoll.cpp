// The rights check (module SIGNKOLL).
#include "sub/fixedtext.h"
#include "sub/sys_sign.h"

namespace brq {

// The first three characters of the program name pick the system. A default-built decision (no
// refusal) is returned as soon as one grant applies; only when none does is result 1 returned with
// a notice.
RightsDecision CheckProgramRights(const SignRecord& record, const QString& programName, const QString& userSign,
                                  const QString& functionCode) {
  const QString system = programName.left(3);
  const QLatin1String yes("J");
  const bool brq = system == QLatin1String("BRQ");
  const bool sys = system == QLatin1String("SYS");
  // The "J" for other systems covers only programs outside both BRQ and SYS.
  if (record.Field(kAllowOtherSystems) == yes && !brq && !sys) return {};
  if (record.Field(kAllowSysPrograms) == yes && sys) return {};
  if (record.Field(kAllowBrqPrograms) == yes && brq) return {};
  // Slots 1 to 10 are searched; a slot of another system, or one whose right does not fit, is
  // passed over and the search goes on. Example: program "BRQ100" with function "U" is allowed by
  // a slot holding "BRQ" and right "I".
  for (int slot = 1; slot <= 10; ++slot) {
    if (record.Field(SystemCodeColumns(slot)) != system) continue;
    const QString right = record.Field(SystemRightColumns(slot));
    if (right == QLatin1String("A") || right == functionCode ||
        (right == QLatin1String("I") && functionCode == QLatin1String("U")))
      return {};
  }
  // The user sign is fitted to 4 characters and the program name to 8 in the kind 2 refusal text.
  return {1, MessageNotice(2, JoinParagraphs({QStringLiteral("Angivet SIGNATUR-id '") + FitToWidth(userSign, 4) +
                                                  QStringLiteral("' tillåts EJ anropa ") + FitToWidth(programName, 8) +
                                                  QStringLiteral("-programmet!"),
                                              QStringLiteral("Kräver FUNKTIONS-kod '") + functionCode +
                                                  QStringLiteral("' tilldelad!"),
                                              QStringLiteral("Ändra SIGNATUREN via ZUV-menyn!")}))};
}

}  // namespace brq
