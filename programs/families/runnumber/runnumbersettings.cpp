/*
 * Holds the single settings row of the run-number program and finds rows by program name. The
 * window takes its title, list hints, notes, help texts and captions from the row it is given.
 */
#include "programs/families/runnumber/runnumbersettings.h"

namespace brq {

// The lambda builds the list once, on the first call. Later calls return the same static list, so
// the pointers handed out by FindRunNumberProgram stay valid for the life of the program.
const QList<RunNumberSettings>& RunNumberPrograms() {
  static const QList<RunNumberSettings> programs = [] {
    RunNumberSettings s;
    s.program = QStringLiteral("BRQT0100");
    s.title = QStringLiteral(" Vårda TransaktionsTexter och KörNummer!");
    s.prefixWord = QStringLiteral("SYSTEMPREFIX");
    s.listWord = QStringLiteral("TRANSAKTIONSTEXT");
    // The trailing blank matters: OpenCodeRecord appends the chosen prefix to this text to make
    // code 0's text, then cuts or pads it to 20 characters.
    s.runNumberText = QStringLiteral("KÖRNUMMER FÖR ");
    // BuildWindow shows these in order in the frame's three note labels; entries beyond three are
    // not shown.
    s.notes = {QStringLiteral("Alla registrerade TransaktionsTexter gäller för VENK-applikationens samtliga ingå- "
                              "ende SystemPrefix oberoende FöretagsIdentitet."),
               QStringLiteral("Notera att SystemPrefix måste väljas innan någon registrering av SystemPrefixets "
                              "avsedda  TransaktionsTexter kan utföras."),
               QStringLiteral("Alla ingående och valbara SystemPrefix är registrerade via InstallationsProgram- met "
                              "och kan endast ändras av den SystmAnsvarig.")};
    // These are shown in order as HlpText1 to HlpText3, and any entries beyond three are left out.
    s.helpTexts = {QStringLiteral("Se till att alla ingående SystemPrefix tilldelas TextKod 0 för dess aktu- ella "
                                  "KörNummer och TransaktionsTexter när så önskas."),
                   QStringLiteral("Ta inte bort någon gällande KörNummer då detta kommer att leda till fel i "
                                  "VENK-applikationens TransaktionsJournaler."),
                   QStringLiteral("Angivna texter används för märkning av TransaktionsRegistreringar där den angivna "
                                  "TextKoden ger dess gällande TransaktionsText.")};
    s.prefixCaption = QStringLiteral("SystemPrefix");
    s.listCaption = QStringLiteral("TransaktionsText kod.");
    s.codeCaption = QStringLiteral("Kod.");
    s.runNumberCaption = QStringLiteral("KörNr");
    s.textCaption = QStringLiteral("Klartext");
    s.codeNote = QStringLiteral("(Ange Textkod med 0 för KörNummer)");
    return QList<RunNumberSettings>{s};
  }();
  return programs;
}

// A linear search by exact, case-sensitive name. It returns the address of an element of the
// static list, or nullptr when no row matches.
const RunNumberSettings* FindRunNumberProgram(const QString& program) {
  for (const RunNumberSettings& s : RunNumberPrograms())
    if (s.program == program) return &s;
  return nullptr;
}

}  // namespace brq
