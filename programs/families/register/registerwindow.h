#pragma once
// The register window of the language-coded tables: one window for all of
// them, run with one row of the register settings. The user picks a language
// (not in the registers without one), then a code from the list or typed in;
// the record edit cycle (template/recordedit.h) opens, writes, deletes and
// releases the code's record. What this window adds: the language step, the
// code list, the value fields of its row (rate, text, pieces code, decimals)
// and the title record's defaults. The code tables without language and the
// unit codes are rows of the same window.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "programs/families/register/registersettings.h"
#include "sub/validators.h"
#include "template/recordedit.h"

namespace brq {

class RegisterWindow : public RecordEditWindow {
  Q_OBJECT
 public:
  explicit RegisterWindow(const RegisterSettings& settings);
  const RegisterSettings& Settings() const { return settings_; }

  bool Load() override;

  // Window procedures.
  void InitRegisterForm();
  void CheckLanguageKeys();
  void CheckLanguageDigits();
  void LoadCodeList(qint16& count);
  void CheckCodeKeys();
  void CheckUnitCodeKeys();
  void OpenCodeRecord() override;
  void CheckOneDigitKeys();
  void CheckPercentRateKeys();

  // The key of the code being worked on: table code, language, code upper-cased.
  QString RecordKey() const override;

  qint16 ListCount = 0;

  // Controls (object names as the window's design names them).
  QLabel* RubText = nullptr;
  QLabel* BrqData = nullptr;
  QFrame* Frame1 = nullptr;
  QLabel* Label4 = nullptr;         // language caption
  QLineEdit* TxtSkod = nullptr;     // language code (not in a register without language)
  QLabel* LblIndex = nullptr;
  QLabel* Label1 = nullptr;         // list caption
  QLabel* Label14 = nullptr;
  QComboBox* CboData = nullptr;
  QLabel* HlpText1 = nullptr;
  QLabel* HlpText2 = nullptr;       // second help note (code tables without language, units)
  QLabel* Label7 = nullptr;         // the allowed codes
  QLabel* Label2 = nullptr;         // code caption
  QLineEdit* TxtData = nullptr;     // the code
  QLabel* Label12 = nullptr;        // rate caption
  QLineEdit* TxtSats = nullptr;     // rate (registers with a rate)
  QLabel* Label11 = nullptr;        // text caption
  QLineEdit* TxtText = nullptr;
  QLabel* Label13 = nullptr;        // pieces caption
  QLineEdit* TxtAkod = nullptr;     // pieces code (BRQS0200)
  QLabel* Label3 = nullptr;         // decimals caption
  QLineEdit* TxtDkod = nullptr;     // decimals of a unit (BRQV0900)
  QLabel* LblXfile = nullptr;

 protected:
  QString DeleteQuestionCode() const override;
  bool RefuseWrite() override;
  bool CancelToKeyStep() override;
  void CompleteRecord() override;
  // The test a code typed into the code field or the list passes.
  ValidationResult TestCode(const QString& code) const override;

 private:
  void BuildWindow();
  void ConnectHandlers();
  // The first value field: TxtSats where there is one, else TxtText.
  QLineEdit* FirstValueField() const;
  // The field after the text: the pieces code or the decimals, else none.
  QLineEdit* FieldAfterText() const;
  // The value shown after the code in the list items.
  QString ListValue() const;
  // The list item (and list text) of the record in CurrentRegister.
  QString ListItem(const QString& value) const;
  QString LanguageText() const;
  // The field of the language step, else the list.
  QWidget* FirstKeyField() const;

  // Handlers.
  void CboData_GotFocus();
  void TxtText_Change();
  void TxtAkod_GotFocus();
  void TxtAkod_LostFocus();
  void TxtDkod_GotFocus();
  void TxtDkod_LostFocus();

  const RegisterSettings settings_;
};

// The program's main: the window of `program`'s row, started and run.
int RunRegisterProgram(const QString& program, int argc, char** argv);

}  // namespace brq
