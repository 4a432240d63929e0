#pragma once
// The text page window of the document and web-order texts: one window for
// all eighteen page programs, run with one row of the text page settings. It
// shows the nine heading groups of its page, one row per language; "&Ändra"
// opens the language rows, each row is accepted with its group's case rule
// and width and leads to the next, and "&OK" saves the page in one piece.
// "&Nästa", "&ÅTER" and "MEN&YN" hand over to the next or previous page or
// back to the module menu.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstdint>
#include <functional>

#include "programs/families/textpage/textpagesettings.h"
#include "template/masterwindow.h"

namespace brq {

class TextPageWindow : public MasterWindow {
  Q_OBJECT
 public:
  explicit TextPageWindow(const TextPageSettings& settings);
  const TextPageSettings& Settings() const { return settings_; }

  // The load handler: the start-up steps. True when every step passed (the
  // first failing step has left through CmdExit_Click).
  bool Load();

  // First pages: back to the menu; middle and last pages: the previous page.
  void CmdExit_Click() override;

  // Window procedures.
  void ResetTextForm();
  void LockTextBoxes();
  void UnlockLanguageRows();
  void DisableTextButtons();
  void ClearTextBoxes();
  void OpenTextFiles(qint16& result);

  // Click handlers of the buttons.
  void CmdEdit_Click();
  void CmdKlar_Click();
  void CmdNext_Click();
  void CmdMeny_Click();

  // The row box of group g (1..9), language row i (0..9).
  QLineEdit* Row(int g, int i) const { return TxtRub[size_t(g - 1)][size_t(i)]; }

  // Controls (object names as the window's design names them: TxtRub1_0 is
  // TxtRub1(0)).
  std::array<std::array<QLineEdit*, kTextRows>, kTextGroups> TxtRub{};
  std::array<QLabel*, kTextGroups> LblRub{};  // the field labels
  QLabel* RubText = nullptr;
  QLabel* LblInstruction = nullptr;
  QLabel* LblInfo1 = nullptr;
  QLabel* LblInfo2 = nullptr;
  QLabel* LblPkod = nullptr;
  QLabel* LblAntal = nullptr;
  QLabel* LblXfile = nullptr;
  QPushButton* CmdEdit = nullptr;
  QPushButton* CmdKlar = nullptr;
  QPushButton* CmdNext = nullptr;  // first and middle pages
  QPushButton* CmdMeny = nullptr;  // last pages

  // Window state.
  qint16 WindowLastLanguage = 0;
  std::array<int, kTextGroups> MaxLen{};
  qint16 RecordCount = 0;
  QString RowEntryText;

 private:
  void BuildWindow();
  void ConnectHandlers();
  void ConnectRow(int g, int i);
  bool IsFirst() const { return settings_.kind == PageKind::First; }
  bool IsLast() const { return settings_.kind == PageKind::Last; }

  // The group handlers, row i of group g.
  void Row_GotFocus(int g, int i);
  void Row_Change(int g, int i);
  void Row_KeyPress(int g, int i, qint16& keyAscii);
  void Row_LostFocus(int g, int i);
  void AcceptRubText(int g, int i);

  // A button's GotFocus: its prompt, and "&Ändra" on.
  void ButtonPrompt(QPushButton* button, const std::function<void()>& prompt);
  // Hand-over to the page `program` of this chain.
  [[noreturn]] void StartPage(const QString& program);
  // Back to the module menu.
  [[noreturn]] void LeaveForMenu();
  // The rows as the user left them: each edited row in its group's case.
  TextPageEdits EditedRows();

  const TextPageSettings settings_;
  TextPageRows loadedRows_{};  // what each box held after the load
};

// The program's main: the window of `program`'s row, started and run.
int RunTextPageProgram(const QString& program, int argc, char** argv);

}  // namespace brq
