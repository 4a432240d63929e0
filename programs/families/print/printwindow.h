#pragma once
// The print program BRQU0100: prints the business register for an interval
// of codes on a printer picked from the installed ones. FROM and TO are typed
// (Enter alone gives the lowest and highest code), the printer preset from
// SKRIVARE.DAT is activated, and "&OK" runs the print: each record of the
// interval is read and normalised (one the normaliser changes is re-read
// under a lock, normalised again and written back) and printed as one line
// of the listing, with a head
// block on every page and a small spacer between code groups. "&AvBryt"
// cancels a running print after a question. The window closes itself after
// 240 idle seconds.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/programtimer.h"
#include "programs/families/print/printset.h"
#include "sub/registerwalk.h"
#include "template/masterwindow.h"

namespace brq {

class PrintWindow : public MasterWindow {
  Q_OBJECT
 public:
  PrintWindow();
  ~PrintWindow() override;

  // The load handler; true when every start-up step passed.
  bool Load();
  // Ends an open job, closes every channel and leaves the program.
  void CmdExit_Click() override;

  // Window procedures.
  void InitPrintScreen();
  void ClearCodeRange();
  void DisableInputs();
  void ValidateFromCode();
  void EnableToCode();
  void ValidateToCode();
  void CheckPrinterAndEnableOk();

  // Click handlers.
  void CmdKlar_Click();
  void CmdBryt_Click();
  // One tick of the idle clock (interval 1000 ms).
  void TidVisa_Timer();

  // The print run.
  void PrintRegisterRange(qint32& count);
  void PrintRegisterLine(qint16& result);

  // The records of an interval, FROM to TO, as the print reads them (see
  // RegisterWalk): one record call a record, read ahead in batches.
  using IntervalWalk = RegisterWalk;
  static IntervalWalk BeginIntervalWalk(const QString& from, const QString& to);

  qint32 RecordCount = 0;
  PrintSet& Print() { return print_; }

  // Controls (object names as the window's design names them).
  QLabel* RubText = nullptr;
  QLabel* LblSign = nullptr;
  QLabel* LblNamn = nullptr;
  QLabel* LblReg = nullptr;
  QLabel* HlpText1 = nullptr;
  QLabel* HlpText2 = nullptr;
  QLabel* HlpText3 = nullptr;
  QLineEdit* TxtFom1 = nullptr;
  QLineEdit* TxtTom1 = nullptr;
  QComboBox* CboPrnt = nullptr;
  QPushButton* CmdKlar = nullptr;
  QPushButton* CmdBryt = nullptr;
  QLabel* LblXfile = nullptr;
  QLabel* LblVisas = nullptr;
  QLabel* LblPage = nullptr;
  QLabel* LblLine = nullptr;
  QLabel* LblAntal = nullptr;
  QLabel* LblWaits = nullptr;
  ProgramTimer* TidVisa = nullptr;

 private:
  void BuildWindow();
  void ConnectHandlers();
  // The head block of a page: page head, interval line, column heads and
  // their spacers. Result 1: stop.
  void PrintHeadBlock(qint16& result);

  PrintSet print_;
  QString foundKey_;              // key of the record in process
  bool countOverflowShown_ = false;
};

// The program's main.
int RunPrintProgram(int argc, char** argv);

}  // namespace brq
