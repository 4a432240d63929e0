#pragma once
// The register window of the language-coded tables: one window for all of
// them, run with one row of the register settings. The user picks a language
// (not in the registers without one), then a code from the list or typed in;
// the code's record is opened under a record lock (or prepared as a new one),
// its value fields are edited one by one, and "&OK" writes it stamped with
// the user and the date, "&TaBort" deletes it after a question, "&AvBryt"
// releases it. Registers with an edit time-out release an idle open record
// on the 242nd tick of TidVisa.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/programtimer.h"
#include "programs/families/register/registersettings.h"
#include "template/masterwindow.h"

namespace brq {

class RegisterWindow : public MasterWindow {
  Q_OBJECT
 public:
  explicit RegisterWindow(const RegisterSettings& settings);
  const RegisterSettings& Settings() const { return settings_; }

  // The load handler: the start-up steps. True when every step passed (the
  // first failing step has left through CmdExit_Click).
  bool Load();

  // Closes every channel and returns to the module menu.
  void CmdExit_Click() override;

  // Window procedures.
  void InitRegisterForm();
  void ClearRegisterFields();
  void OpenRegisterFiles(qint16& result);
  void CheckLanguageKeys();
  void CheckLanguageDigits();
  void AcceptLanguageCode();
  void LoadCodeList(qint16& count);
  void CheckCodeKeys();
  void OpenCodeRecord();
  void ReadCodeRecord(qint16& mode);
  void WriteCodeRecord(qint16 mode, qint16& result);
  void CheckOneDigitKeys();
  void CheckPercentRateKeys();

  // Click handlers of the edit buttons.
  void CmdKlar_Click();
  void CmdBort_Click();
  void CmdBryt_Click();

  // One tick of the edit time-out (TidVisa's interval is 1000 ms). Does
  // nothing while a box is open, a record call is under way or the program
  // is leaving.
  void TidVisa_Timer();

  // The key of the code being worked on: table code, language, code upper-cased.
  QString RecordKey() const;

  // Window variables.
  qint16 RecordMode = 0;  // 0 opening, 1 new (NYSKAPA), 2 existing (EDITERA)
  QString PreviousText;
  qint16 ListCount = 0;

  // Controls (object names as the window's design names them).
  QLabel* RubText = nullptr;
  QLabel* BrqData = nullptr;
  QFrame* Frame1 = nullptr;
  QLabel* Label4 = nullptr;         // language caption
  QLineEdit* TxtSkod = nullptr;     // language code (not in a register without language)
  QLabel* LblDatum = nullptr;
  QLabel* LblIndex = nullptr;
  QLabel* Label1 = nullptr;         // list caption
  QLabel* Label14 = nullptr;
  QLabel* LblTyp = nullptr;
  QComboBox* CboData = nullptr;
  QLabel* HlpText1 = nullptr;
  QLabel* Label7 = nullptr;         // the allowed codes
  QLabel* Label2 = nullptr;         // code caption
  QLineEdit* TxtData = nullptr;     // the code
  QLabel* Label12 = nullptr;        // rate caption
  QLineEdit* TxtSats = nullptr;     // rate (registers with a rate)
  QLabel* Label11 = nullptr;        // text caption
  QLineEdit* TxtText = nullptr;
  QLabel* Label13 = nullptr;        // pieces caption
  QLineEdit* TxtAkod = nullptr;     // pieces code (BRQS0200)
  QLabel* LblXfile = nullptr;
  QPushButton* CmdBort = nullptr;
  QPushButton* CmdBryt = nullptr;
  QPushButton* CmdKlar = nullptr;
  QLabel* LblTiden = nullptr;       // seconds left (registers with an edit time-out)
  ProgramTimer* TidVisa = nullptr;

 private:
  void BuildWindow();
  void ConnectHandlers();
  // The first value field: TxtSats where there is one, else TxtText.
  QLineEdit* FirstValueField() const;
  // The value shown after the code in the list items.
  QString ListValue() const;
  // Sets a field's text with SuppressEvents 1 (its Change handler stays out).
  void SetTextSuppressed(QLineEdit* field, const QString& text);
  // Enables, paints and focuses.
  void EnableWhite(QWidget* w);
  void EnableButton(QPushButton* b, std::uint32_t colour);
  void DisableButton(QPushButton* b);
  void MoveToOk();
  void ClearListText();
  bool TextIsBlank() const;
  // A digits field tested after every change: a refused text is reported and
  // emptied and the field keeps the focus. True when it is accepted and full.
  bool DigitsFieldFull(QLineEdit* field);
  QString LanguageText() const;

  // Handlers.
  void TxtSkod_GotFocus();
  void CboData_GotFocus();
  void CboData_Change();
  void CboData_KeyPress(qint16& keyAscii);
  void TxtData_GotFocus();
  void TxtData_KeyPress(qint16& keyAscii);
  void TxtText_GotFocus();
  void TxtText_Change();
  void TxtText_LostFocus();
  void TxtSats_GotFocus();
  void TxtSats_LostFocus();
  void TxtAkod_GotFocus();
  void TxtAkod_LostFocus();
  void CmdKlar_GotFocus();
  // The blank-text guard of "&OK": true when it sent the focus back to TxtText.
  bool RefuseBlankText();

  const RegisterSettings settings_;
};

// The program's main: the window of `program`'s row, started and run.
int RunRegisterProgram(const QString& program, int argc, char** argv);

}  // namespace brq
