/*
 * Holds the module menu's two static tables, eight group frames and 28 program buttons, plus
 * helpers that turn a button row into its object name, caption and program name. Each table is
 * built on its first call and returned by reference for the rest of the run. A button row's frame
 * field is an index into MenuFrames(). The window pairs button row i with its i-th created button,
 * so the order of the rows is the order of the buttons.
 */
#include "programs/families/menu/menuprograms.h"

namespace brq {

const std::vector<MenuFrame>& MenuFrames() {
  // Each frame's last field is a button object name as MenuButtonName makes it ("Cmd" and the
  // code). A click on the frame looks that name up, so it must match a row in MenuButtons().
  static const std::vector<MenuFrame> frames = {
      {"FraNR1", u"Vårda GrundUppgifter", 180, 1875, 2790, 4810, 0xC0, "CmdV01"},
      {"FraNR2", u"Vårda IntraStat", 180, 6840, 2790, 1560, 0xC0, "CmdI01"},
      {"FraNR3", u"Vårda TextUppgifter", 3240, 1845, 2790, 1560, 0xC0, "CmdT01"},
      {"FraNR4", u"Fråga", 3240, 3510, 2790, 750, 0x8000, "CmdF01"},
      {"FraNR5", u"Utskriv", 3240, 4365, 2790, 750, 0x800080, "CmdU01"},
      {"FraNR6", u"Vårda SågUppgifter", 3240, 5220, 2790, 3180, 0xC0, "CmdS01"},
      {"FraNR7", u"Vårda BlankettUppgifter", 6300, 6750, 2790, 750, 0xC0, "CmdB01"},
      {"FraNR8", u"Vårda LöneTyper", 6300, 7650, 2790, 750, 0xC0, "CmdL01"},
  };
  return frames;
}

const std::vector<MenuButton>& MenuButtons() {
  using G = MenuGate;
  // Inside a group the top coordinate grows by 405 twips per row (V01 at 2160, V02 at 2565, V03 at
  // 2970). The frame index places a button in its group, so I01 with index 1 belongs to FraNR2.
  // The gate is checked against the installed systems when the menu is enabled.
  static const std::vector<MenuButton> buttons = {
      {"V01", u"ValutaKurser", 23, 1, 315, 2160, 0, G::Always, u"Tryck [V01] för VÅRD av VALUTA-kurser!"},
      {"V02", u"MerVärdesSkatter", 13, 2, 315, 2565, 0, G::Always, u"Tryck [V02] för VÅRD av SKATTE-satser!"},
      {"V03", u"RänteSatser", 25, 3, 315, 2970, 0, G::Always, u"Tryck [V03] för VÅRD av RÄNTE-satser!"},
      {"V04", u"BetalningsVillkor", 16, 4, 315, 3375, 0, G::Always, u"Tryck [V04] för VÅRD av BETALNINGS-villkor!"},
      {"V05", u"LeveransVillkor", 18, 5, 315, 3780, 0, G::Always, u"Tryck [V05] för VÅRD av LEVERANS-villkor!"},
      {"V06", u"LeveransSätt", 23, 6, 315, 4185, 0, G::Always, u"Tryck [V06] för VÅRD av LEVERANS-sätt!"},
      {"V07", u"PEFC/FSC-koder", 18, 7, 315, 4590, 0, G::RZQ, u"Tryck [V07] för VÅRD av PEFC/FSC-koder!"},
      {"V08", u"GodsLeveransKrav", 13, 8, 315, 4995, 0, G::Always, u"Tryck [V08] för VÅRD av GODS-krav!"},
      {"V09", u"EnhetsKoder", 23, 9, 315, 5400, 0, G::Always, u"Tryck [V09] för VÅRD av ENHETS-koder"},
      {"V10", u"OrderTyper", 23, 10, 315, 5805, 0, G::Always, u"Tryck [V10] för VÅRD av ORDER-typer"},
      {"V11", u"ArtikelTyper", 22, 11, 315, 6210, 0, G::WXB, u"Tryck [V11] för VÅRD av ARTIKEL-typer"},
      {"I01", u"TransaktionsTyper", 14, 1, 315, 7110, 1, G::Always, u"Tryck [I01] för VÅRD av INSTRASTAT-uppgifter!"},
      {"I02", u"TransportSätt", 21, 2, 315, 7515, 1, G::Always, u"Tryck [I02] för VÅRD av INSTRASTAT-uppgifter!"},
      {"I03", u"IncoTerms", 27, 3, 315, 7920, 1, G::Always, u"Tryck [I03] för VÅRD av INCOTERMS-uppgifter!"},
      {"T01", u"TransaktionsTexter", 12, 1, 3375, 2115, 2, G::Always,
       u"Tryck [T01] för VÅRD av KÖR-nr TRANSAKTIONS-texter!"},
      {"T02", u"BlankettTexter", 19, 2, 3375, 2520, 2, G::Always, u"Tryck [T02] för VÅRD av KÖR-nr BLANKETT-texter!"},
      {"T03", u"FormulärTexter", 18, 3, 3375, 2925, 2, G::Always, u"Tryck [T03] för VÅRD av KÖR-nr FORMULÄR-texter!"},
      {"F01", u"BaRQvistRegistret", 5, 1, 3375, 3780, 3, G::Always, u"Tryck [F01] för FRÅGOR på BARQVIST-registret!"},
      {"U01", u"BaRQvistRegistret", 6, 1, 3375, 4635, 4, G::Always, u"Tryck [U01] för UTSKRIFT av BARQVIST-registret!"},
      {"S01", u"KontraktsTyper", 19, 1, 3375, 5490, 5, G::RZQ, u"Tryck [S01] för VÅRD av KONTRAKTS-typer"},
      {"S02", u"PaketTyper", 26, 2, 3375, 5895, 5, G::RZQ, u"Tryck [S02] för VÅRD av PAKET-typer"},
      {"S03", u"PaketEmballage", 18, 3, 3375, 6300, 5, G::RZQ, u"Tryck [S03] för VÅRD av PAKET-emballage!"},
      {"S04", u"BuntEmballage", 20, 4, 3375, 6705, 5, G::RZQ, u"Tryck [S04] för VÅRD av BUNT-emballage!"},
      {"S05", u"BearbetningsKoder", 12, 5, 3375, 7110, 5, G::RZQ, u"Tryck [S05] för VÅRD av BEARBETNINGS-koder!"},
      {"S06", u"AnmärkningsKoder", 12, 6, 3375, 7515, 5, G::RZQ, u"Tryck [S06] för VÅRD av ANMÄRKNINGS-koder!"},
      {"S07", u"LagerPlatsKoder", 17, 7, 3375, 7920, 5, G::RZQ, u"Tryck [S07] för VÅRD av LAGERPLATS-koder!"},
      {"B01", u"BlankettKoder", 20, 1, 6435, 7020, 6, G::Always, u"Tryck [B01] för VÅRD av BLANKETT-koder"},
      {"L01", u"LöneTransaktionsTyper", 5, 1, 6435, 7920, 7, G::HJQ, u"Tryck [L01] för VÅRD av LÖNE-typer!"},
  };
  return buttons;
}

// For example, "V01" gives "CmdV01", the name FraNR1 uses as its first button.
QString MenuButtonName(const MenuButton& b) { return QStringLiteral("Cmd") + QLatin1String(b.code); }

QString MenuButtonCaption(const MenuButton& b) {
  // The blanks field pads the name before the number. For example, V01 gives "ValutaKurser", then
  // 23 spaces, then "1".
  return QString::fromUtf16(b.name) + QString(b.blanks, QLatin1Char(' ')) + QString::number(b.number);
}

// For example, "V01" gives "BRQV0100".
QString MenuProgramName(const QString& code) { return QStringLiteral("BRQ") + code + QStringLiteral("00"); }

}  // namespace brq
