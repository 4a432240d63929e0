/*
 * Reads up to ten lines of the language file into the main window's language panel and into
 * LanguageName, and colours the panel's rows. LoadLanguages greys the panel, writes line n into
 * row n with code n, and sets LastLanguage to the last row read. ShowLanguages then paints rows 0
 * to LastLanguage as defined; HighlightLanguage greys everything and marks one row. Every label is
 * reached through Code and Name, which give null without a main window, and null labels are
 * skipped, so each function also runs with no window.
 */
#include "sub/language.h"

#include <QLabel>

#include "platform/colours.h"
#include "platform/qcp1252.h"
#include "sub/diskunit.h"
#include "sub/openfile.h"
#include "sub/states.h"
#include "sub/mainwindow.h"

namespace brq {

qint16 LastLanguage = 0;
QString LastLanguageText;
std::array<QString, LanguageRows> LanguageName;
std::uint32_t CodeCellColour = colour::LanguageCode;

namespace {

// The panel's two cells of a row, when the window has a panel.
QLabel* Code(int row) {
  MainWindow* w = Master();
  // The arrays hold null for a window without a panel; row itself is not checked, so callers keep
  // it below LanguageRows.
  return w ? w->LblSkod[row] : nullptr;
}
QLabel* Name(int row) {
  MainWindow* w = Master();
  return w ? w->LblLand[row] : nullptr;
}

void Paint(QLabel* label, std::uint32_t back) {
  if (label) SetBackColour(label, back);
}

}  // namespace

QString LanguageFilePath() { return WorkDrive + QStringLiteral("\\WINVENK\\SYSTEM\\LANGUAGE.DAT"); }

void LoadLanguages(qint16& result) {
  ClearLanguageList();
  const QString path = LanguageFilePath();
  int n = 0;
  // Reset before the open, so a file that cannot be opened returns with LastLanguage 0 and the
  // panel left grey.
  LastLanguage = 0;
  OpenForInput(1, path, result);
  if (result == 1) return;
  // Stops at ten rows or at the end of the file. A read error reports, closes and returns before
  // ShowLanguages, so LastLanguage stays 0 even though the labels of the rows already read have
  // their text.
  while (n < LanguageRows && !TextAtEnd(1)) {
    QString line;
    if (!TextLineInput(1, line)) {
      ReportReadError(path, QStringLiteral("LANGUAGE"), result);
      CloseTextFile(1);
      return;
    }
    const QString upper = Cp1252Upper(line);
    if (QLabel* l = Name(n)) l->setText(upper);
    if (QLabel* l = Code(n)) l->setText(QString::number(n));
    LanguageName[n] = QString(upper).remove(QLatin1Char(' '));
    ++n;
  }
  // A three-line file gives rows 0 to 2 and LastLanguage 2. An empty file keeps 0, and row 0 is
  // still painted as defined.
  if (n > 0) LastLanguage = qint16(n - 1);
  ShowLanguages();
  CloseTextFile(1);
}

void ShowLanguages() {
  LastLanguageText = QString::number(LastLanguage);
  CodeCellColour = ProgramName == QLatin1String("HUVMENYN") ? colour::LanguageCodeMenu : colour::LanguageCode;
  // The second bound keeps the loop inside the arrays even if LastLanguage was set above 9
  // elsewhere.
  for (int row = 0; row <= LastLanguage && row < LanguageRows; ++row) {
    Paint(Name(row), colour::LightYellow);
    if (QLabel* l = Code(row)) {
      SetForeColour(l, colour::LanguageCodeText);
      SetBackColour(l, CodeCellColour);
    }
  }
  YieldToUi();
}

void ClearLanguageList() {
  for (int row = 0; row < LanguageRows; ++row) {
    Paint(Code(row), colour::LightGrey);
    Paint(Name(row), colour::LightGrey);
  }
  YieldToUi();
}

void HighlightLanguage(qint16 code) {
  ClearLanguageList();
  if (code >= 0 && code < LanguageRows) {
    Paint(Name(code), colour::LightYellow);
    // The marked code cell always takes LanguageCode, unlike ShowLanguages, which uses
    // LanguageCodeMenu in HUVMENYN. A code outside 0 to 9 leaves every row grey.
    Paint(Code(code), colour::LanguageCode);
  }
  YieldToUi();
}

}  // namespace brq
