#pragma once
// The registers whose every entry is kept in two records of BRQ-DATA.BTR
// (the payment terms, BV and EB; the goods delivery requirements, G1 and G2),
// as rows of one table: the two table codes, what the entry holds, the words
// and notes of the window and where its design puts each control. PairWindow
// runs any row.
#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>

namespace brq {

// What one entry holds.
enum class PairKind {
  // Credit days (D2 of the first record, three digits right-justified) and a
  // text of 40 characters: 1 to 20 in the first record, 21 to 40 in the second.
  Terms,
  // Two text rows of 20 characters, one in each record.
  Rows,
};

// A label of fixed text: its design name, text and place (twips; no width:
// the size of its text), its colour and alignment.
struct PairLabel {
  const char* name;
  QString text;
  QRect place;
  std::uint32_t colour = 0x000000;
  bool centred = false;
};

struct PairSettings {
  QString program{};          // "BRQV0400": design caption, executable name
  QString firstTable{};       // "BV": credit days and the first half, or row 1
  QString secondTable{};      // "EB": the second half, or row 2
  PairKind kind = PairKind::Terms;

  // Words.
  QString title{};            // RubText
  QString listWord{};         // HintSelectFromList
  QString codeWord{};         // HintEnterData of the code field
  QString promptTail{};       // after "Ange TEXT eller [ENTER] för '" & code (and the days prompt)
  // Code 0, created: the first value (days or row 1) and the text (or row 2).
  QString titleFirst{};
  QString titleSecond{};
  // The help note is disabled (greyed) instead of hidden when the user
  // turned help texts off.
  bool helpDisabledWhenOff = false;

  // The design: window size, fixed labels, and the places of the controls
  // the window works with (twips).
  int widthTwips = 0;
  int heightTwips = 0;
  QList<PairLabel> notes{};   // inside Frame1, in dark blue
  QList<PairLabel> labels{};  // captions, headings and grey lines
  QString helpText{};         // HlpText1
  QRect helpPlace{};
  QRect brqData{};
  QRect helpButton{};         // only its corner counts
  QRect frame1{};
  QRect richBox{};
  QList<QRect> rules{};       // the dark rules down the list
  QRect line1{};              // the grey line from the code list to the date (height ignored)
  QRect languageBox{};        // Label9; Label8 and the panel inside it
  QRect txtSkod{};
  QRect cboData{};
  QRect lblDatum{};
  QRect lblIndex{};
  QRect txtData{};
  QRect firstField{};         // TxtKtid / TxtRad1
  QRect secondField{};        // TxtKlar / TxtRad2
  int buttonsLeft = 0;
  int buttonsTop = 0;         // "&TaBort"; the others every 495 twips under it
  QRect lblXfile{};
  QRect statusBar{};          // Mb; Mf inside it
  QRect lblTiden{};
};

// Every row, in the order of the module's programs.
const QList<PairSettings>& PairPrograms();
// The row of a program; nullptr when no row has that name.
const PairSettings* FindPairProgram(const QString& program);

}  // namespace brq
