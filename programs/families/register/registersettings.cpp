/*
 * Holds the settings of each register maintenance program as one fixed list of RegisterSettings,
 * built once and then looked up by program name. BuildPrograms writes eleven entries with
 * designated initialisers and sends the simpler code tables through CodeTable. WithTables then
 * adds each entry's table code and language flag from the register table registry, via
 * FindProgramTable. RegisterPrograms keeps the finished list in a function-local static.
 * FindRegisterProgram returns pointers into that list, and they stay valid for as long as the
 * program runs.
 */
#include "programs/families/register/registersettings.h"

#include "platform/colours.h"
#include "sub/brq_data.h"

namespace brq {

namespace {

// A code table without language: one design, its own words.
RegisterSettings CodeTable(const QString& program, const QString& title, const QString& listWord,
                           const QString& textPromptTail, const QString& codeCaption, const QString& listCaption,
                           const QString& note, const QString& allowedCodes, const QString& helpText,
                           const QString& helpText2, int listLeft) {
  // Designated initialisers must follow the declaration order of the RegisterSettings fields, and
  // any field left out keeps its default member initialiser. Every code table made here gets the
  // same 7350 by 3855 window, the same list row and list width, and the same help, second help and
  // allowed-codes rectangles; only listLeft comes from the caller. The single note becomes the one
  // entry of notes. tableCode and hasLanguage are not set here, because WithTables fills them in
  // for every entry.
  return {
      .program = program,
      .blankTextGuard = true,
      .typeLabel = false,
      .titleRecord = false,
      .title = title,
      .listWord = listWord,
      .textPromptTail = textPromptTail,
      .notes = {note},
      .noteColour = colour::DarkBlue,
      .helpText = helpText,
      .helpColour = colour::Navy,
      .allowedCodes = allowedCodes,
      .helpText2 = helpText2,
      .listCaption = listCaption,
      .codeCaption = codeCaption,
      .textCaption = QStringLiteral("Klartext"),
      .widthTwips = 7350,
      .heightTwips = 3855,
      .listRowTop = 1245,
      .listLeft = listLeft,
      .listWidth = 3670,
      .helpPlace = QRect(45, 1665, 5385, 450),
      .help2Place = QRect(45, 2115, 4695, 420),
      .allowedPlace = QRect(3645, 2655, 2310, 645),
  };
}

// Lookups compare program names, so the order of the entries does not matter to them, but a
// program name listed twice would only ever find its first entry. Fields an entry leaves out keep
// their defaults: entries without widthTwips or heightTwips take the struct's sizes. Only the
// entries that set rateField, piecesField or unitCode carry the captions those fields use, namely
// rateCaption, piecesCaption and decimalsCaption.
QList<RegisterSettings> BuildPrograms() {
  // Help text shared by BRQS0400 and BRQS0300, kept once so that both windows show the same words.
  const QString packageHelp = QStringLiteral(
      "Alla registrerade PaketEmballage gäller för VENK- applikationens samtliga SystemPrefix      oberoende "
      "FöretagsIdentitet.");
  // Help text shared by BRQV0500 and BRQV0600, kept once so that both windows show the same words.
  const QString deliveryHelp = QStringLiteral(
      "Ta inte bort en LeveransKod som har angivets i något av de system som ingår i VENK-applikationen!");
  // Eleven programs in all. BRQS0500, BRQS0600 and BRQS0700 go through CodeTable and differ only
  // in their words and in listLeft (1260, 1260 and 1080); the others are written out in full.
  // Every BRQV entry sets editTimeout and helpFlagBeforeRights, and no BRQS entry does. BRQV0300
  // and BRQV0200 add a rate field with its prompt tail and caption, and BRQV0200 and BRQV0900 add
  // notesExtraTwips of 700 and 450. BRQV0900 is the only entry with unitCode and sets its own list
  // row, list place and help rectangles.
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
      CodeTable(QStringLiteral("BRQS0500"), QStringLiteral(" Vårda BearbetningsKoder!"),
                QStringLiteral("BEARBETNINGSKOD"), QStringLiteral("' gällande BEARBETNINGS-kod!"),
                QStringLiteral("Bearbetningskod"), QStringLiteral("Bearbetnings- koder.........."),
                QStringLiteral("Ange BearbetningsKodens fält för gällande KlarText så att den kan användas som "
                               "gällande TextUpplysningar för registrering via UQW-systemets PaketRegistreringar."),
                QStringLiteral("Endast BearbetningsKoder med KodNummer 0 till 9 kan anges!"),
                QStringLiteral("Alla registrerade BearbetningsKoder gäller för VENK-applikationens samtliga "
                               "SystemPrefix oberoende FöretagsIdentitet."),
                QStringLiteral("Angiven BearbetningsKod används även vid ändring och manuell  registrering av "
                               "PaketSpecifikationer."),
                1260),
      CodeTable(QStringLiteral("BRQS0600"), QStringLiteral(" Vårda AnmärkningsKoder!"),
                QStringLiteral("ANMÄRKNINGSKOD"), QStringLiteral("' gällande ANMÄRKNINGS-kod!"),
                QStringLiteral("Anmärkningskod"), QStringLiteral("Anmärknings- koder.........."),
                QStringLiteral("Ange AnmärkningsKodens fält för gällande KlarText så att den kan användas som "
                               "gällande TextUpplysningar för registrering via UQW-systemets PaketRegistreringar."),
                QStringLiteral("Endast AnmärkningsKoder med KodNummer 0 till 9 kan anges!"),
                QStringLiteral("Alla registrerade AnmärkningsKoder gäller för VENK-applikationens samtliga "
                               "SystemPrefix oberoende FöretagsIdentitet."),
                QStringLiteral("Angiven AnmärkningsKod används även vid ändring och manuell  registrering av "
                               "PaketSpecifikationer."),
                1260),
      CodeTable(QStringLiteral("BRQS0700"), QStringLiteral(" Vårda LagerPlatsKoder!"),
                QStringLiteral("LAGERPLATSKOD"), QStringLiteral("' gällande LAGERPLATS-kod!"),
                QStringLiteral("Lagerplatskod"), QStringLiteral("Lagerplats- koder......."),
                QStringLiteral("Ange LagerPlatsKodens fält för gällande KlarText så att den kan användas som "
                               "gällande TextUpplysningar för registrering via UQW-systemets PaketRegistreringar."),
                QStringLiteral("Endast LagerPlatsKoder med KodNummer 0 till 9 kan anges!"),
                QStringLiteral("Alla registrerade LagerPlatssKoder gäller för VENK-applikationens samtliga "
                               "SystemPrefix oberoende FöretagsIdentitet."),
                QStringLiteral("Angiven LagerPlatsKod används även vid ändring och manuell  registrering av "
                               "PaketSpecifikationer."),
                1080),
      {
          .program = QStringLiteral("BRQV0900"),
          .unitCode = true,
          .editTimeout = true,
          .blankTextGuard = true,
          .typeLabel = false,
          .helpFlagBeforeRights = true,
          .titleRecord = false,
          .title = QStringLiteral(" Vårda EnhetsKoder!"),
          .listWord = QStringLiteral("ENHETSKOD"),
          .textPromptTail = QStringLiteral("' gällande ENHETS-kod!"),
          .notes = {QStringLiteral("Normalt levereras VENK-applikationen med redan registrerade uppgifter om alla de "
                                   "tillåtna EnhetsKoder där endast DecimalKoden behöver ändras."),
                    QStringLiteral("Alla registrerade EnhetsKoder gäller för VENK-applikationens samtliga ingående "
                                   "och installerade SystemPrefix oberoende FöretagsIdentitet.")},
          .noteColour = colour::DarkBlue,
          .helpText = QStringLiteral("Ta inte bort en EnhetsKod som har angivets i något av de system som ingår i "
                                     "VENK- applikationen!"),
          .helpColour = colour::Red,
          .helpText2 = QStringLiteral("Anges decimal tas en siffra från an- talsfältet för decimalpunkten!"),
          .listCaption = QStringLiteral("Enhet:"),
          .codeCaption = QStringLiteral("Kod"),
          .textCaption = QStringLiteral("Upplysning"),
          .decimalsCaption = QStringLiteral("Decimalkod"),
          .widthTwips = 7350,
          .heightTwips = 6285,
          .notesExtraTwips = 450,
          .listRowTop = 1710,
          .listLeft = 665,
          .listWidth = 3070,
          .helpPlace = QRect(45, 2115, 7230, 450),
          .help2Place = QRect(3465, 5265, 2535, 630),  // two lines of the note
      },
  };
}

// The table code and whether it is coded by language come from the
// registry of the business register's tables.
QList<RegisterSettings> WithTables(QList<RegisterSettings> programs) {
  // programs is taken by value, so each entry is changed in this copy and the copy is returned.
  for (RegisterSettings& s : programs) {
    const RegisterTable* table = FindProgramTable(s.program);
    // Q_ASSERT checks only in debug builds. Each listed program must have a table in the registry
    // under its program name.
    Q_ASSERT(table);
    s.tableCode = table->tableCode;
    // hasLanguage is true only for EntryKind::LanguageAndCode; any other entry kind gives false,
    // whatever languageCaption the entry sets.
    s.hasLanguage = table->entry == EntryKind::LanguageAndCode;
  }
  return programs;
}

}  // namespace

const QList<RegisterSettings>& RegisterPrograms() {
  // The function-local static is built once, on the first call, even when several threads call at
  // the same time, and it lives until the program ends. Later calls return the same list.
  static const QList<RegisterSettings> programs = WithTables(BuildPrograms());
  return programs;
}

// A straight scan over the list: the first entry with that program name wins, and nullptr means
// that none matches. The pointer refers into the static list, so it stays valid for the program's
// life.
const RegisterSettings* FindRegisterProgram(const QString& program) {
  for (const RegisterSettings& s : RegisterPrograms())
    if (s.program == program) return &s;
  return nullptr;
}

}  // namespace brq
