/*
 * Holds the table that PairWindow runs from: one PairSettings row per program, built once and
 * found by program name. BuildPrograms gives the rows with designated initialisers, so a field a
 * row leaves out keeps its default from PairSettings. Examples are helpDisabledWhenOff false, a
 * black label colour and an uncentred label. PairPrograms keeps the list in a function-local
 * static, and FindPairProgram hands out pointers into that list. The pointers stay valid for the
 * rest of the process.
 */
#include "programs/families/pair/pairsettings.h"

#include "platform/colours.h"

namespace brq {

namespace {

// The rectangles are in twips, the units PairWindow places them in. A label with width and height
// 0 takes the size of its text. The first row is the payment terms (Terms, tables BV and EB); the
// second is the goods delivery requirements (Rows, tables G1 and G2).
QList<PairSettings> BuildPrograms() {
  // Each title default fits its field. Take the Terms value "  0", three characters
  // right-justified like the credit days, and the Rows value "GODSLEVERANSKRAV", 16 letters plus 4
  // blanks, which makes the 20 characters of one row. Terms gives one rule down the list and Rows
  // two, which is all the window will place.
  return {
      {
          .program = QStringLiteral("BRQV0400"),
          .firstTable = QStringLiteral("BV"),
          .secondTable = QStringLiteral("EB"),
          .kind = PairKind::Terms,
          .title = QStringLiteral(" Vårda BetalningsVillkor!"),
          .listWord = QStringLiteral("BETALKOD"),
          .codeWord = QStringLiteral("BETALKOD"),
          .promptTail = QStringLiteral("' gällande KREDIT-tid!"),
          .titleFirst = QStringLiteral("  0"),
          .titleSecond = QStringLiteral("KONTANT BETALNING                       "),
          .widthTwips = 8925,
          .heightTwips = 6735,
          .notes = {{"Label7",
                     QStringLiteral("Dessa registrerade BetalningsVillkor gäller endast för VENK-applikationens "
                                    "SystemPrefix GXW och dess UnderMeny FaktureringsProgram!"),
                     QRect(90, 195, 8655, 450), colour::DarkBlue},
                    {"Label5",
                     QStringLiteral("Övriga BetalningsVillkor registreras via FZM-V05 för JWZ-systemet och GXW-V05 "
                                    "för NQY och OXJ- systemen! "),
                     QRect(90, 675, 8655, 450), colour::DarkBlue}},
          .labels = {{"Label13", QStringLiteral("B"), QRect(135, 1680, 0, 0), colour::DarkGrey},
                     {"Label10", QStringLiteral("Betalningsvillkor"), QRect(405, 1680, 0, 0), colour::DarkGrey},
                     {"Label12", QStringLiteral("(Kontrollera att KreditTden inte är inskriven dubbelt)"),
                      QRect(2205, 1665, 4440, 225), colour::NoteGrey, true},
                     {"Label4", QStringLiteral("Språk:"), QRect(45, 4500, 0, 0)},
                     {"Label1", QStringLiteral("Betalkod:"), QRect(1080, 4500, 0, 0)},
                     {"Label14", QStringLiteral("Endast BetalningsVillkor med BetalningsKoden 0 till 9 kan anges!"),
                      QRect(45, 5310, 5730, 240), colour::NoteGrey},
                     {"Label2", QStringLiteral("Kod"), QRect(45, 5580, 0, 0)},
                     {"Label3", QStringLiteral("Kredittid"), QRect(540, 5580, 0, 0)},
                     {"Label11", QStringLiteral("Upplysning"), QRect(1350, 5580, 0, 0)},
                     {"Label6", QStringLiteral("(Skriv ej in de dagar som angets som KreditTid)"),
                      QRect(3105, 5580, 0, 0), colour::NoteGrey, true}},
          .helpText = QStringLiteral(
              "Vid registrering av BetalnngsVillkoret skall inte dagar av KreditTid ingå. Denna uppgift tas alltid "
              "från det an- givna fältet för KreditTid och bildar därmed det komletta BetalningsVillkoret!"),
          .helpPlace = QRect(45, 4815, 7485, 420),
          .brqData = QRect(7560, 0, 1050, 420),
          .helpButton = QRect(8640, 45, 240, 330),
          .frame1 = QRect(45, 450, 8835, 1185),
          .richBox = QRect(45, 1890, 6600, 2490),
          .rules = {QRect(315, 1815, 15, 2550)},
          .line1 = QRect(3060, 4590, 2835, 15),
          .languageBox = QRect(6705, 1710, 2175, 2670),
          .txtSkod = QRect(675, 4455, 255, 300),
          .cboData = QRect(1935, 4420, 1120, 360),
          .lblDatum = QRect(5940, 4455, 1140, 240),
          .lblIndex = QRect(7110, 4455, 330, 240),
          .txtData = QRect(45, 5805, 255, 300),
          .firstField = QRect(495, 5805, 555, 300),
          .secondField = QRect(1125, 5805, 6090, 300),
          .buttonsLeft = 7650,
          .buttonsTop = 4500,
          .lblXfile = QRect(45, 6165, 3165, 240),
          .statusBar = QRect(45, 6435, 8320, 285),
          .lblTiden = QRect(8355, 6435, 525, 285),
      },
      {
          .program = QStringLiteral("BRQV0800"),
          .firstTable = QStringLiteral("G1"),
          .secondTable = QStringLiteral("G2"),
          .kind = PairKind::Rows,
          .title = QStringLiteral(" Vårda GodsLeveransKrav!"),
          .listWord = QStringLiteral("GODSKRAV"),
          .codeWord = QStringLiteral("KOD"),
          .promptTail = QStringLiteral("' gällande GODS-krav!"),
          .titleFirst = QStringLiteral("GODSLEVERANSKRAV    "),
          .titleSecond = QStringLiteral("                    "),
          .helpDisabledWhenOff = true,
          .widthTwips = 7215,
          .heightTwips = 8535,
          .notes = {{"Label0",
                     QStringLiteral("Alla registrerade GodsKrav gäller för VENK-applikationens samtliga ingående och "
                                    "installerade SystemPrefix oberoende FöretagsIdentitet."),
                     QRect(90, 195, 6945, 495), colour::DarkBlue}},
          .labels = {{"Label13", QStringLiteral("K"), QRect(135, 1260, 0, 0), colour::DarkGrey},
                     {"Label10", QStringLiteral("Godsleveranskrav"), QRect(405, 1260, 0, 0), colour::DarkGrey},
                     {"Label14", QStringLiteral("Antal"), QRect(6615, 1260, 0, 0), colour::DarkGrey},
                     {"Label4", QStringLiteral("Språk:"), QRect(45, 3555, 0, 0)},
                     {"Label1", QStringLiteral("Godskrav:"), QRect(1080, 3555, 0, 0)},
                     {"Label5", QStringLiteral("Endast GodsLeveransKrav med GodsKoden 0 till 9 kan anges!"),
                      QRect(45, 6795, 5370, 240), colour::NoteGrey},
                     {"Label2", QStringLiteral("Kod"), QRect(45, 7065, 0, 0)},
                     {"Label11", QStringLiteral("Upplysning"), QRect(1395, 7065, 0, 0)},
                     {"Label3", QStringLiteral("Textrad-1:"), QRect(450, 7335, 0, 0)},
                     {"Label6", QStringLiteral("Textrad-2:"), QRect(450, 7650, 0, 0)}},
          .helpText = QStringLiteral(
              "Registrerade GodsLeveransKrav avser typ av emballage eller annat krav på avsedda In/UtLeverer av "
              "VaruGods. Registrerade GodsLev- eransKrav ersätter inte registrerade LeveransSätt eller Leve- "
              "ransVillkor."),
          .helpPlace = QRect(45, 3915, 4920, 870),
          .brqData = QRect(5850, 0, 1050, 420),
          .helpButton = QRect(6930, 45, 240, 330),
          .frame1 = QRect(45, 450, 7125, 735),
          .richBox = QRect(45, 1470, 7125, 1995),
          .rules = {QRect(315, 1395, 15, 2055), QRect(6525, 1395, 15, 2055)},
          .line1 = QRect(2565, 3645, 810, 15),
          .languageBox = QRect(4995, 3510, 2175, 2670),
          .txtSkod = QRect(675, 3510, 255, 300),
          .cboData = QRect(2025, 3495, 520, 360),
          .lblDatum = QRect(3420, 3510, 1140, 240),
          .lblIndex = QRect(4590, 3510, 330, 240),
          .txtData = QRect(45, 7290, 255, 300),
          .firstField = QRect(1395, 7290, 3120, 300),
          .secondField = QRect(1395, 7605, 3120, 300),
          .buttonsLeft = 5940,
          .buttonsTop = 6300,
          .lblXfile = QRect(45, 7965, 3165, 240),
          .statusBar = QRect(45, 8235, 6610, 285),
          .lblTiden = QRect(6645, 8235, 525, 285),
      },
  };
}

}  // namespace

// C++ initialises a function-local static once, on the first call, even when several threads make
// that call. The list then lives until the program ends, so the references and pointers given out
// never dangle.
const QList<PairSettings>& PairPrograms() {
  static const QList<PairSettings> programs = BuildPrograms();
  return programs;
}

// A linear, case-sensitive comparison with each row's program name; the returned pointer points
// into the static list.
const PairSettings* FindPairProgram(const QString& program) {
  for (const PairSettings& s : PairPrograms())
    if (s.program == program) return &s;
  // Reached when no row's program equals the name, an empty name included.
  return nullptr;
}

}  // namespace brq
