#pragma once
// The window of the fixed-table programs: the table shown as rows of code
// and text, "&OK" rewrites it whole into the business register (once per
// run), the exit button leaves for the menu. BRQL0100 adds the holiday-pay
// percentage, a value field that must not be 0 for "&OK" to write.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>

#include "programs/families/fixedtable/fixedtablesettings.h"
#include "template/masterwindow.h"

namespace brq {

class FixedTableWindow : public MasterWindow {
 public:
  explicit FixedTableWindow(const FixedTableSettings& settings);
  const FixedTableSettings& Settings() const { return settings_; }

  // The start-up. True when every step passed.
  bool Load();
  void CmdExit_Click() override;
  void CmdKlar_Click();

  QLabel* RubText = nullptr;
  QLabel* BrqData = nullptr;
  QLabel* LblXfile = nullptr;
  QLabel* HlpText1 = nullptr;
  QLabel* HlpText2 = nullptr;       // the OK note; BRQL0100: the percent note
  QLabel* HlpText3 = nullptr;       // BRQL0100: the OK note
  QFrame* Frame1 = nullptr;         // "Notera"
  QPushButton* CmdKlar = nullptr;
  QLineEdit* TxtSats = nullptr;     // BRQL0100 only
  QPushButton* CmdProg = nullptr;   // "&FSC", BRQV0700 only
  QList<QLabel*> CodeLabels;        // the shown entries, top to bottom
  QList<QLabel*> LblNamn;

 private:
  void CmdKlar_GotFocus();
  void CheckPercentKeys();
  void MoveToOk();
  bool PercentGiven() const;
  void StartPartner();
  const FixedTableSettings& settings_;
  bool done_ = false;      // one rewrite per run
  QString previousPercent_;  // what TxtSats held when it got the focus
};

int RunFixedTableProgram(const QString& program, int argc, char** argv);

}  // namespace brq
