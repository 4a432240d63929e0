#pragma once
// The language-coded register programs as rows of one table: what each of
// them keeps (table code, value fields), how its window reads (captions,
// notes, prompts, title defaults, size) and the few switches where their
// behaviour differs. RegisterWindow runs any row.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace brq {

struct RegisterSettings {
  QString program{};           // "BRQS0200": design caption, executable name
  // From the registry of tables (FindProgramTable): not set in the rows.
  QString tableCode{};         // "PT", "MVS"
  bool hasLanguage = true;   // key = table code, language digit, code; else table code, code

  // Value fields besides TxtText.
  bool rateField = false;    // TxtSats: D1 = two blanks and the 5-character rate 99.99
  bool piecesField = false;  // TxtAkod: K1, pieces code 1, 2 or 4
  // The unit codes: a code of two characters (blank, letter or digit,
  // upper-cased; two middle dots the entry for no unit, with its forced text
  // and decimals), TxtText the first 15 characters of Text, the decimals
  // field TxtDkod in the last character of D1, the code again in D3.
  bool unitCode = false;

  // Switches.
  bool editTimeout = false;      // TidVisa releases an idle open record; LblTiden shows the count
  bool blankTextGuard = false;   // "&OK" sends the focus back to TxtText while it is blank
  bool languageDigitsOnly = false;  // TxtSkod: a refused character is taken away, the focus stays
  bool typeLabel = true;         // LblTyp shows NYSKAPA / EDITERA
  bool helpFlagBeforeRights = false;  // start-up: the help flag step before CheckProgramRights
  bool codeCentred = false;      // TxtData centred
  bool languageCentred = false;  // TxtSkod centred
  bool titleRecord = true;       // code "0" is the table's title record, defaultTitle its text

  // Texts.
  QString title{};             // RubText
  QString listWord{};          // HintSelectFromList
  QString textPromptTail{};    // after "Ange TEXT eller [ENTER] för '" & code
  QString ratePromptTail{};    // after "Ange PROCENT eller [ENTER] för '" & code
  QString defaultTitle{};      // TxtText of a new code "0", 20 characters
  QStringList notes{};         // the labels of the frame "Notera", top to bottom
  std::uint32_t noteColour = 0x808080;  // their text: grey, or &H400000 dark blue
  QString helpText{};          // HlpText1
  std::uint32_t helpColour = 0x800000;  // &H800000 navy or &HC0 red
  QString allowedCodes{};      // the grey line about the codes 0 to 9 ("" none)
  QString helpText2{};         // HlpText2 ("" none), hidden with HlpText1

  // Captions.
  QString languageCaption{};   // "Språkkoden:" / "Språk:"
  QString listCaption{};
  QString codeCaption{};
  QString rateCaption{};
  QString textCaption{};
  QString piecesCaption{};
  QString decimalsCaption{};

  // Window size in twips.
  int widthTwips = 7575;
  int heightTwips = 6285;
  // Height the notes frame takes from the free space under the list (a
  // window without a language panel and with three notes).
  int notesExtraTwips = 0;

  // The arrangement of the tables without language that have a design of
  // their own: the list on one row with its caption at its left and the date
  // and count at the window's right, the help notes where the rects put them
  // (twips). listRowTop 0: the model's arrangement.
  int listRowTop = 0;
  int listLeft = 0;
  int listWidth = 0;
  QRect helpPlace{};
  QRect help2Place{};
  QRect allowedPlace{};
};

// Every row, in the order of the module's programs.
const QList<RegisterSettings>& RegisterPrograms();
// The row of a program; nullptr when no row has that name.
const RegisterSettings* FindRegisterProgram(const QString& program);

// The words every register window shares.
inline constexpr char16_t kRegisterSystem[] = u"BRQ";          // button hints
inline constexpr char16_t kRegisterDeleteWord[] = u"BARQVIST";  // delete question
inline constexpr char16_t kRegisterCodeWord[] = u"KOD";         // TxtData hint
inline constexpr char16_t kRegisterVersionDate[] = u"2022-10-16";

}  // namespace brq
