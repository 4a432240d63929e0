#pragma once
// The ten fixed tables of the business register as rows of one table: per
// program its table code, its entries (code and text, in the order they are
// written) and the texts of its window. The entries are data other programs
// of the suite read by their keys: codes and texts are kept letter for letter.
#include <QList>
#include <QString>
#include <cstdint>

namespace brq {

struct FixedEntry {
  QString code;  // 1 character (form codes: 2)
  QString text;  // upper case, up to 20 characters (stored blank-padded)
};

struct FixedTableSettings {
  QString program;          // "BRQV0700": executable name
  QString tableCode;        // "PTK", "BK"
  bool titleEntry = true;   // entry 0 is the title entry ("*", "**"), written but not shown
  bool percentField = false;  // TxtSats: the holiday-pay percentage in D1 of entry 5
  QList<FixedEntry> entries;  // index 0..N

  // Window texts.
  QString title;            // RubText
  QString codeCaption;      // Label2 over the codes
  QString note;             // the label in the frame "Notera"
  QString okNote;           // beside the OK button
  QString exitCaption = QStringLiteral("MEN&YN");
  QString partnerProgram;   // the program the extra button starts ("" none)
  QString partnerCaption;   // "&FSC"
  QString successMessage = QStringLiteral("Samtliga TYPER med NAMN är UPPDATERADE i BARQVIST-registret!");
  int codeWidthTwips = 195;
  int windowWidthTwips = 7350;
  std::uint32_t titleColour = 0x0000C0;
};

// All ten, in menu order; nullptr for a program that is not one of them.
const QList<FixedTableSettings>& FixedTables();
const FixedTableSettings* FindFixedTable(const QString& program);

// The texts shared by all ten.
inline const QString kFixedHelpText = QStringLiteral(
    "Programmet tilldelar dessa vidstående upp- gifter automatiskt och nya uppgifter kan en- dast skapas via "
    "ändring i programmet!");
inline const QString kFixedTextCaption = QStringLiteral("Klartext");
inline const QString kFixedPercentNote = QStringLiteral("Ange gällande ProcentSats för beräkning av SemesterErsättning!");

}  // namespace brq
