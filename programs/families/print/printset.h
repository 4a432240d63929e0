#pragma once
// The print module of the print program (PRINTSET, with the page head of
// PHSA4YZJ): the printer choices of SKRIVARE.DAT, the list of installed
// printers and the activation of the chosen one; then the print job on it:
// set-up, page head, page and line counting with their limits, the vertical
// position that decides when a page is full, spacer lines, the cancel
// question, failure reports by step and the end of the job with its summary.
//
// Results are by reference: 0 done, 1 not done (the message has been shown or
// the job is being cancelled). The job prints on the page model of
// platform/printdevice.h through the printer catalogue's current printer.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <array>
#include <memory>

#include "platform/printdevice.h"
#include "platform/programtimer.h"

namespace brq {

// The window's controls the module works on.
struct PrintControls {
  QComboBox* CboPrnt = nullptr;   // printer list
  QPushButton* CmdBryt = nullptr; // "&AvBryt"
  QPushButton* CmdKlar = nullptr; // "&OK"
  QLabel* LblLine = nullptr;      // line on the page
  QLabel* LblPage = nullptr;      // page number
};

// SKRIVARE.DAT in the system folder of the system drive.
QString PrinterChoicePath();
// A printer name as activation compares it: every blank removed, upper case.
QString ComparablePrinterName(const QString& name);

class PrintSet {
 public:
  PrintSet() = default;
  ~PrintSet();
  void SetControls(const PrintControls& controls);

  // ------------------------------------------------ printer choices
  std::array<QString, 16> PrinterChoices;  // 1..15 (0 unused)
  qint16 SelectedChoice = 0;
  qint32 PrinterCount = 0;
  QString ChosenPrinterName;

  void ReadPrinterChoices(qint16& result);
  void FillPrinterList(qint16& result);
  void SelectPrinterChoice(int n);
  void PromptPrinterChoice(const QString& what);
  void RejectTypedPrinter();
  void ActivateChosenPrinter(qint16& result);
  void LockPrinterControls();
  void UnlockPrinterControls();

  // ------------------------------------------------ print job
  qint32 PageLimit = 0;         // twips; 15850 portrait, 11000 landscape
  qint32 PrintOrientation = 0;  // 1 portrait, 2 landscape
  qint32 PrintFontSize = 10;    // points: 10, 9 or 8
  qint32 CurrentPosition = 0;   // twips
  qint32 PageCount = 0;         // pages begun, at most 999
  qint32 LineOnPage = 0;        // lines counted on the page, at most 99
  QString PreviousGroup;
  qint32 SpacerReserve = 175;   // twips
  qint16 JobStarted = 0;
  qint32 TitleColumn = 0;

  void BeginPrintJob(const QString& kind, qint16& result);
  void PrintPageHead(const QString& title, qint16& result);
  void CheckPrintFontSize(qint16& result);
  void PrinterNewPage(qint16& result);
  void CountNewPage(qint16& result);
  void CountLines(qint32 n, qint16& result);
  void ReadPrinterPosition(qint16& result);
  void PrintSpacerLine(const QString& bold, qint16& result);
  void EndPrintJob(const QString& title, qint16& result);
  void ReportPrintError(const QString& step, qint16& result);
  void AskCancelPrint(qint16& result);
  void ResetPrintState();

  // The open job's printer (nullptr before the first page head and after the end).
  PrintDevice* Device() const { return device_.get(); }
  // A job the program leaves while it runs: its pages are ended and sent.
  void EndOpenJob();
  // The list text in upper case, as the messages name the printer.
  QString PrinterText() const;
  // Takes the printer count of the start-up away from the line label one
  // second after it was shown (one tick); the start-up does not wait for it.
  ProgramTimer* CountTimer() const { return countTimer_; }

 private:
  void ShowCount(QLabel* label, qint32 n);
  // The head block; false when a printer call failed.
  bool PrintHeadLines(const QString& title);

  PrintControls c_;
  ProgramTimer* countTimer_ = nullptr;  // owned by the line label
  std::unique_ptr<PrintDevice> device_;
  QString documentName_;  // the title of the job
};

}  // namespace brq
