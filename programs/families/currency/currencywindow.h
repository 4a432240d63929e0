#pragma once
// BRQV0100, the currency-rate register: one record per country (table code
// VK) with its rate against the base currency, ISO currency code, language,
// EU flag, name and the decimals totals are rounded to. The grid GridBox
// lists every country; a click on a country code opens its record in the
// entry row below, where the record edit cycle (template/recordedit.h) takes
// it through its fields to "&OK", "&TaBort" or "&AvBryt". A country that is
// the base currency (VK00) or that suppliers or customers of the sibling
// ledgers use cannot be deleted. "&Valuta" starts the base-currency program
// beside this one; "&Kurser" opens the central bank's exchange-rate page.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "programs/families/currency/currencygrid.h"
#include "template/recordedit.h"

namespace brq {

// The central bank's public exchange-rate page that "&Kurser" opens.
extern const QString kExchangeRatePage;

class CurrencyWindow : public RecordEditWindow {
  Q_OBJECT
 public:
  CurrencyWindow();

  // The load handler: the start-up. True when it passed (a failed step has
  // left through CmdExit_Click).
  bool Load();
  // Closes every channel; back to HUVMENYN or GRINDVAK when one of them is
  // the return program, else the menu path.
  void CmdExit_Click() override;

  // Window procedures.
  void InitRegisterForm();
  void ClearRegisterFields();
  void EnableCurrencyFields();
  void OpenCodeRecord();
  void ShowRoundingExamples();
  void OpenCurrencyRegisterFiles(qint16& result);
  // The grid.
  void SetupCurrencyGrid();
  void LoadCurrencyGrid(qint16& result);
  void FillCurrencyGridRow();
  void AdvanceGridRow(qint16& index, qint16& rowCount, qint16& firstRow, qint16& lastRow);
  void ClearGridRows(int firstRow, int lastRow);
  void TintTenthGridRow();
  void HighlightGridRow();
  void UnhighlightGridRow();
  void SelectGridRowCode();
  // The reference checks: 0 the country is in use (the user has been told),
  // 1 not in use; a failed read counts as in use.
  qint16 CheckSuppliersForCountry();
  qint16 CheckCustomersForCountry();

  QString RecordKey() const override;

  // Form variables.
  QString OwnCountryCode;
  qint16 RowsLoaded = 0;
  qint16 SupplierFileOpen = 0;
  qint16 CustomerFileOpen = 0;
  qint16 GridRowCount = 0;
  qint16 GridFirstRow = 1;
  qint16 GridLastRow = 19;

  // Controls (object names as the window's design names them).
  QLabel* RubText = nullptr;
  QLabel* BrqData = nullptr;
  QFrame* Frame1 = nullptr;
  CurrencyGrid* GridBox = nullptr;
  QLabel* HlpText1 = nullptr;
  QLabel* HlpText2 = nullptr;
  QLabel* HlpText3 = nullptr;
  QLabel* HlpText4 = nullptr;
  QLabel* LblSprak = nullptr;   // LblSpråk: the highest language code
  QLabel* LblGval = nullptr;    // the own country
  QLabel* LblIndex = nullptr;   // rows listed
  QLabel* LblXfile = nullptr;
  std::array<QLabel*, 2> LblVarde{};  // LblVärde (1..2): the rounding examples
  std::array<QLabel*, 2> LblRunda{};  // and their rounded values
  QLineEdit* TxtData = nullptr;  // country code
  QLineEdit* TxtKurs = nullptr;  // rate
  QLineEdit* TxtVkod = nullptr;  // ISO currency code
  QLineEdit* TxtSkod = nullptr;  // language code
  QLineEdit* TxtEkod = nullptr;  // EU flag
  QLineEdit* TxtLand = nullptr;  // country name
  QLineEdit* TxtLkod = nullptr;  // the country code again (K2)
  QLineEdit* TxtAkod = nullptr;  // decimals of the rounding
  QPushButton* CmdNytt = nullptr;
  QPushButton* CmdKurs = nullptr;
  QPushButton* CmdProg = nullptr;

 protected:
  QString DeleteQuestionCode() const override;
  void ReturnToList() override;
  bool RefuseWrite() override;
  bool RefuseDelete() override;
  void DeleteKept() override;
  void CompleteRecord() override;

 private:
  void BuildWindow();
  void ConnectHandlers();
  // The record VK00 read (no lock, not unpacked): the own country, shown in
  // LblGval.
  void ReadOwnCountry();
  qint16 CheckReferenceFile(qint16 channel, const QString& partyWord);
  // The field chain: `next` enabled, white and focused.
  void MoveOn(QWidget* next);
  // A value field of the chain: on focus, the fixed value of the country
  // (SE, EU) is set and the focus passes on, or the prompt is shown and the
  // text kept in PreviousText (`emptyPrevious` when it was empty) and the
  // field emptied and yellow.
  void ConnectChainField(QLineEdit* field, std::function<QString()> fixedValue, std::function<QString()> prompt,
                         const QString& emptyPrevious, QWidget* next);
  QString Code() const { return TxtData->text(); }
  // A language digit the chain does not take: the EU field after it and
  // "&OK" go off (the chain's end gives "&OK" back) and the language field
  // is emptied for the digit to be typed again.
  void HoldAtLanguage();

  // Handlers.
  void GridBox_GotFocus();
  void GridBox_Click(int column, int row);
  void TxtData_GotFocus();
  void CheckCountryCodeKeys();
  void TxtData_KeyPress(qint16& keyAscii);
  void CheckRateKeys();
  void TxtKurs_LostFocus();
  void CheckCurrencyCodeKeys();
  void TxtVkod_LostFocus();
  void CheckCurrencyLanguageKeys();
  void TxtSkod_LostFocus();
  void TxtEkod_LostFocus();
  void CheckCountryNameKeys();
  void TxtLand_LostFocus();
  void CheckDecimalKeys();
  void TxtAkod_LostFocus();
  void CmdNytt_Click();
  void CmdKurs_Click();
  void CmdProg_Click();
};

// The program's main.
int RunCurrencyProgram(int argc, char** argv);

}  // namespace brq
