#pragma once
// LANGUAGE.DAT and the language panel of the main window (LblSkod, LblLand,
// rows 0 to 9): line n of the file names language code n - 1.
#include <QString>
#include <array>
#include <cstdint>

#include "sub/globals.h"

namespace brq {

constexpr int LanguageRows = 10;

extern qint16 LastLanguage;                            // highest defined code
extern QString LastLanguageText;                       // LastLanguage as digits
extern std::array<QString, LanguageRows> LanguageName; // upper case, blanks removed
extern std::uint32_t CodeCellColour;                   // code cells of defined rows

// WorkDrive + "\WINVENK\SYSTEM\LANGUAGE.DAT".
QString LanguageFilePath();

// Reads the file into the panel and the state; 0 done, 1 not done (shown).
// Only the first ten lines count; further lines are not read.
void LoadLanguages(qint16& result);
// Rows 0 to LastLanguage coloured as defined; sets LastLanguageText.
void ShowLanguages();
// All ten rows grey.
void ClearLanguageList();
// All rows grey, then the row of `code` marked.
void HighlightLanguage(qint16 code);

// Row colours of the panel.
namespace colour {
constexpr std::uint32_t LanguageCode = 0xEBEDCD;      // code cell of a defined or marked row
constexpr std::uint32_t LanguageCodeMenu = 0xC0C0C0;  // the same in HUVMENYN
constexpr std::uint32_t LanguageCodeText = 0x404040;
}  // namespace colour

}  // namespace brq
