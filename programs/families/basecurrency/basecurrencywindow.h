#pragma once
// BRQV0101, the base-currency window: the installation's own country, whose
// currency every rate of the currency register is given against, kept in the
// record VK00 of BRQ-DATA.BTR. The country is chosen by its two-letter code
// among the currencies whose rate is exactly 1; "&OK" writes VK00 and ends.
// The currency program BRQV0100 starts this one beside itself and keeps
// running, so no exit here starts another program.
//
// VK00 never gets a blank or partial code: the code field left empty takes
// its earlier value back, and "&OK" writes only the code VK00 held at the
// start or a code found here with the rate 1.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

#include "template/recordedit.h"

namespace brq {

class BaseCurrencyWindow : public RecordEditWindow {
  Q_OBJECT
 public:
  BaseCurrencyWindow();

  // The start-up. True when every step passed.
  bool Load() override;
  // Closes every channel and ends; the calling program is still running.
  void CmdExit_Click() override;

  // Reads VK00 with a lock: 2 found, 1 not there (a blank record).
  void ReadBaseCurrencyRecord(qint16& state) { ReadCodeRecord(state); }
  // Checks the code in TxtVkod against the currency register.
  void LookUpBaseCurrency();
  void CmdKurs_Click();
  void CmdKlar_Click();

  // 1 VK00 is not in the register (OK inserts), 2 it is (OK updates).
  qint16 BaseRecordState = 0;

  QLabel* RubText = nullptr;
  QLabel* BrqData = nullptr;
  QLabel* HlpText1 = nullptr;
  QLabel* LblVkod = nullptr;
  QLabel* LblXfile = nullptr;
  QLabel* Image1 = nullptr;
  QLineEdit* TxtVkod = nullptr;
  QLineEdit* TxtLand = nullptr;
  QPushButton* CmdKurs = nullptr;

 protected:
  QString RecordKey() const override;
  QString DeleteQuestionCode() const override;
  void ReturnToList() override;
  bool RefuseWrite() override;
  void CompleteRecord() override;

 private:
  void BuildWindow();
  void ConnectHandlers();
  void InitRegisterForm();
  void TxtVkod_GotFocus();
  void CheckBaseCurrencyKeys();
  void TxtVkod_KeyPress(qint16& keyAscii);
  void CheckBaseCountryNameKeys();
  void CmdKlar_GotFocus();
  bool CodeMayBeWritten(const QString& code) const;

  // The codes VK00 may get: the one it held at the start and those found
  // here with the rate 1; the last of them, to go back to.
  QSet<QString> acceptedCodes_;
  QString lastAccepted_;
  // The country name as it stood after the last accepted change.
  QString acceptedName_;
  bool writing_ = false;
};

int RunBaseCurrencyProgram(int argc, char** argv);

}  // namespace brq
