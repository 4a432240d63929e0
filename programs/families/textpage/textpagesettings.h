#pragma once
// The eighteen text page programs as rows of one table: the page each keeps,
// its place in its chain, the texts of its window and, per heading group, the
// field label, the ending of the rows' prompt, the width and the case rule.
// TextPageWindow runs any row.
#include <QList>
#include <QString>
#include <array>

#include "sub/brqbtext.h"

namespace brq {

enum class PageKind {
  First,   // "&Nästa" and the exit button "MEN&YN" (back to the menu)
  Middle,  // "&Nästa" and the exit button "&ÅTER" (the previous page)
  Last,    // the exit button "&ÅTER" and "MEN&YN" (CmdMeny)
};

struct TextGroupSettings {
  QString label{};          // the field label; a blank marks where a two-line label wraps
  QString promptEnding{};   // after "Ange RUBRIKT-text G på " and the language name
  int width = 0;            // MaxLength of the group's rows
  CaseRule caseRule = CaseRule::Capitalised;
  int otherRowsWidth = 0;   // MaxLength of rows 1-9 where it differs from row 0 (0: the same)
  QString note{};           // a note beside the group ("" none)
};

struct TextPageSettings {
  QString program{};        // "BRQT0200": design caption, executable name
  QString pageCode{};       // "00".."11", "F0".."F5"
  QString chain{};          // "T02" document texts, "T03" web-order texts
  PageKind kind = PageKind::Middle;
  QString previousProgram{};  // "&ÅTER" ("" on a first page)
  QString nextProgram{};      // "&Nästa" ("" on a last page)
  bool rightsCheck = false;   // CheckProgramRights "A" at start-up
  int widthTwips = 0;
  QString secondInfo{};       // the second information label
  std::array<TextGroupSettings, kTextGroups> groups{};
};

// Every row, chain T02 then chain T03.
const QList<TextPageSettings>& TextPagePrograms();
// The row of a program; nullptr when no row has that name.
const TextPageSettings* FindTextPageProgram(const QString& program);

// The texts of a chain's windows.
struct TextChainTexts {
  QString title;         // RubText
  QString instruction;   // the line under it
  QString info;          // information label at the top right
  QString nextPrompt;    // GotFocus of "&Nästa"
  QString backPrompt;    // GotFocus of "&ÅTER"
};
const TextChainTexts& ChainTexts(const QString& chain);

inline constexpr char16_t kTextPageSystem[] = u"BRQ";
inline constexpr char16_t kTextPageVersionDate[] = u"2022-10-16";
inline constexpr int kTextPageHeightTwips = 10245;

}  // namespace brq
