#include "programs/families/register/registersettings.h"

#include "platform/colours.h"
#include "sub/brq_data.h"

namespace brq {

namespace {

QList<RegisterSettings> BuildPrograms() {
  const QString packageHelp = QStringLiteral(
      "Alla registrerade PaketEmballage gäller för VENK- applikationens samtliga SystemPrefix      oberoende "
      "FöretagsIdentitet.");
  const QString deliveryHelp = QStringLiteral(
      "Ta inte bort en LeveransKod som har angivets i något av de system som ingår i VENK-applikationen!");
  return {
      {
          .program = QStringLiteral("BRQS0200"),
          .piecesField = true,
          .title = QStringLiteral(" Vårda PaketTyper!"),
          .listWord = QStringLiteral("PAKETTYPER"),
          .textPromptTail = QStringLiteral("' gällande PAKET-typen!"),
          .defaultTitle = QStringLiteral("PAKETTYPER          "),
          .notes = {QStringLiteral("Notera att PaketTyperna användes för kompletterande uppgift till "
                                   "PaketIdentifiering och registrering av KontraktPositioner för RZQ repekttive "
                                   "OXJ-systemet.")},
          .helpText = QStringLiteral("Alla registrerade PaketTyper gäller för VENK- applikationens samtliga "
                                     "SystemPrefix      oberoende FöretagsIdentitet."),
          .helpColour = colour::Navy,
          .allowedCodes = QStringLiteral("Endast PaketTyper med TypKoden 0 till 9 kan anges!"),
          .languageCaption = QStringLiteral("Språkkoden:"),
          .listCaption = QStringLiteral("PaketTyp"),
          .codeCaption = QStringLiteral("Pakettyp"),
          .textCaption = QStringLiteral("Klartext"),
          .piecesCaption = QStringLiteral("Kod"),
      },
      {
          .program = QStringLiteral("BRQV0300"),
          .rateField = true,
          .editTimeout = true,
          .blankTextGuard = true,
          .typeLabel = false,
          .helpFlagBeforeRights = true,
          .codeCentred = true,
          .title = QStringLiteral(" Vårda RänteSatser!"),
          .listWord = QStringLiteral("RÄNTESATS"),
          .textPromptTail = QStringLiteral("' gällande RÄNTE-sats!"),
          .ratePromptTail = QStringLiteral("' gällande RÄNTE-kod!"),
          .defaultTitle = QStringLiteral("RÄNTESATS DISKONTO  "),
          .notes = {QStringLiteral("Alla registrerade RänteSatser gäller för VENK-applikationens samtliga "
                                   "SystemPre- fix oberoende FöretagsIdentitet."),
                    QStringLiteral("Notera att nya RänteSatser kan kräva uppdateringar av KontoNummer som är un- "
                                   "derställda tidigare upplag- da RänteKoder! (Se DQX-V14 programmet)"),
                    QStringLiteral("Alla registrerade RänteSatser gäller för VENK-applikationens samtliga ingående "
                                   "och installerade SystemPrefix oberoende FöretagsIdentitet.")},
          .helpText = QStringLiteral("Ta inte bort en RänteKod som har angivets i något av de system som ingår i "
                                     "VENK-applikationen!"),
          .helpColour = colour::Red,
          .allowedCodes = QStringLiteral("Endast RänteSatser med RänteKoden 0 till 9 kan anges!"),
          .languageCaption = QStringLiteral("Språk:"),
          .listCaption = QStringLiteral("Räntesats:"),
          .codeCaption = QStringLiteral("Kod"),
          .rateCaption = QStringLiteral("Procentsats"),
          .textCaption = QStringLiteral("Upplysning"),
          .widthTwips = 7350,
          .heightTwips = 7185,
      },
      {
          .program = QStringLiteral("BRQV0200"),
          .rateField = true,
          .editTimeout = true,
          .blankTextGuard = true,
          .typeLabel = false,
          .helpFlagBeforeRights = true,
          .codeCentred = true,
          .title = QStringLiteral(" Vårda MerVärdesSkatter In och Utgående!"),
          .listWord = QStringLiteral("MERVÄRDESSKATT"),
          .textPromptTail = QStringLiteral("' gällande MERVÄRDES-skatt!"),
          .ratePromptTail = QStringLiteral("' gällande SKATTE-kod!"),
          .defaultTitle = QStringLiteral("MERVÄRDESSKATT 0%   "),
          .notes = {QStringLiteral("Alla registrerade SkatteSatser gäller för VENK-applikationens samtliga "
                                   "SystemPre- fix oberoende FöretagsIdentitet."),
                    QStringLiteral("Notera att nya MerVärdesSkatter kan kräva uppdateringar av KontoNummer som är "
                                   "underställda alla tidigare upplagda SkatteKoder! (Se DQX-V14 programmet)"),
                    QStringLiteral("Ange MervärdesSkattens fält för gällande KlarText så att den kan användas som "
                                   "gällande TextUpplysningar för utskrift via DQX-systemets SkatteDeklarationen.")},
          .helpText = QStringLiteral("Ta inte bort en SkatteKod som har angivets i något av de system som ingår i "
                                     "VENK- applikationen!"),
          .helpColour = colour::Red,
          .allowedCodes = QStringLiteral("Endast MerVärdesSkatter med SkatteKoden 0 till 9 kan anges!"),
          .listCaption = QStringLiteral("Mervärdesskatt:"),
          .codeCaption = QStringLiteral("Kod"),
          .rateCaption = QStringLiteral("Procentsats"),
          .textCaption = QStringLiteral("Upplysning"),
          .widthTwips = 7350,
          .heightTwips = 6285,
          .notesExtraTwips = 700,
      },
      {
          .program = QStringLiteral("BRQS0400"),
          .languageDigitsOnly = true,
          .title = QStringLiteral(" Vårda BuntEmballage!"),
          .listWord = QStringLiteral("BUNTEMBALLAGE"),
          .textPromptTail = QStringLiteral("' gällande BUNT-emballage!"),
          .defaultTitle = QStringLiteral("BUNTEMBALLAGE       "),
          .notes = {QStringLiteral("Notera att BuntEmballage användes för kompletterande uppgift till "
                                   "PaketIdentifiering och registrering av KontraktPositioner för RZQ repekttive "
                                   "OXJ-systemet.")},
          .helpText = packageHelp,
          .helpColour = colour::Navy,
          .allowedCodes = QStringLiteral("Endast PaketEmballage med EmballageKoden 0 till 9 kan anges!"),
          .languageCaption = QStringLiteral("Språkkoden:"),
          .listCaption = QStringLiteral("BuntEmballage"),
          .codeCaption = QStringLiteral("Buntemballage"),
          .textCaption = QStringLiteral("Klartext"),
      },
      {
          .program = QStringLiteral("BRQV0500"),
          .editTimeout = true,
          .helpFlagBeforeRights = true,
          .codeCentred = true,
          .languageCentred = true,
          .title = QStringLiteral(" Vårda LeveransVillkor!"),
          .listWord = QStringLiteral("LEVERANSVILLKOR"),
          .textPromptTail = QStringLiteral("' gällande LEVERANS-villkor!"),
          .defaultTitle = QStringLiteral("LEVERANSVILLKOR     "),
          .notes = {QStringLiteral("Notera att LeveransVillkoren kan användes för In och UtLeveranser och att "
                                   "eventu- ell åtskillnad av dessa utföres av användaren med hjälp av angivna "
                                   "LeveransKoder."),
                    QStringLiteral("Alla registrerade LeveransVillkor gäller för VENK-applikationens samtliga "
                                   "ingående och installerade SystemPrefix oberoende FöretagsIdentitet.")},
          .helpText = deliveryHelp,
          .helpColour = colour::Red,
          .allowedCodes = QStringLiteral("Endast LeveransVillkor med LeveransKoden 0 till 9 kan anges!"),
          .languageCaption = QStringLiteral("Språk:"),
          .listCaption = QStringLiteral("LeveransVillkor"),
          .codeCaption = QStringLiteral("Kod"),
          .textCaption = QStringLiteral("Upplysning"),
          .heightTwips = 6735,
      },
      {
          .program = QStringLiteral("BRQS0300"),
          .title = QStringLiteral(" Vårda PaketEmballage!"),
          .listWord = QStringLiteral("PAKETEMBALLAGE"),
          .textPromptTail = QStringLiteral("' gällande PAKET-emballage!"),
          .defaultTitle = QStringLiteral("PAKETEMBALLAGE      "),
          .notes = {QStringLiteral("Notera att PaketEmballage användes för kompletterande uppgift till "
                                   "PaketIdentifier- ing och registrering av KontraktPositioner för RZQ repekttive "
                                   "OXJ-systemet.")},
          .helpText = packageHelp,
          .helpColour = colour::Navy,
          .allowedCodes = QStringLiteral("Endast PaketEmballage med EmballageKoden 0 till 9 kan anges!"),
          .languageCaption = QStringLiteral("Språkkoden:"),
          .listCaption = QStringLiteral("PaketEmballage"),
          .codeCaption = QStringLiteral("Paketemballage"),
          .textCaption = QStringLiteral("Klartext"),
      },
      {
          .program = QStringLiteral("BRQV0600"),
          .editTimeout = true,
          .blankTextGuard = true,
          .helpFlagBeforeRights = true,
          .codeCentred = true,
          .languageCentred = true,
          .title = QStringLiteral(" Vårda LeveransSätt!"),
          .listWord = QStringLiteral("LEVERANSSÄTT"),
          .textPromptTail = QStringLiteral("' gällande LEVERANS-sätt!"),
          .defaultTitle = QStringLiteral("LEVERANSSÄTT        "),
          .notes = {QStringLiteral("Notera att LeveransSätten kan användes för In och UtLeveranser och att "
                                   "eventuell åtskillnad av dessa utföres av användaren med hjälp av angivna "
                                   "LeveransKoder."),
                    QStringLiteral("Alla registrerade LeveransSätt gäller för VENK-applikationens samtliga ingående "
                                   "och installerade SystemPrefix oberoende FöretagsIdentitet.")},
          .helpText = deliveryHelp,
          .helpColour = colour::Red,
          .allowedCodes = QStringLiteral("Endast LeveransSätt med LeveransKoden 0 till 9 kan anges!"),
          .languageCaption = QStringLiteral("Språk:"),
          .listCaption = QStringLiteral("LeveransSätt"),
          .codeCaption = QStringLiteral("Kod"),
          .textCaption = QStringLiteral("Upplysning"),
          .heightTwips = 6735,
      },
  };
}

// The table code and whether it is coded by language come from the
// registry of the business register's tables.
QList<RegisterSettings> WithTables(QList<RegisterSettings> programs) {
  for (RegisterSettings& s : programs) {
    const RegisterTable* table = FindProgramTable(s.program);
    Q_ASSERT(table);
    s.tableCode = table->tableCode;
    s.hasLanguage = table->entry == EntryKind::LanguageAndCode;
  }
  return programs;
}

}  // namespace

const QList<RegisterSettings>& RegisterPrograms() {
  static const QList<RegisterSettings> programs = WithTables(BuildPrograms());
  return programs;
}

const RegisterSettings* FindRegisterProgram(const QString& program) {
  for (const RegisterSettings& s : RegisterPrograms())
    if (s.program == program) return &s;
  return nullptr;
}

}  // namespace brq
