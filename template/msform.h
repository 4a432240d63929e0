#pragma once
// MSFORM, the program's message box. It waits in BoxWait (platform/boxwait.h),
// where a test's box answerer chooses the button of the real, shown box.
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "template/systembox.h"

#include "platform/boxwait.h"

namespace brq {

class MsForm : public SystemBox {
  Q_OBJECT
 public:
  MsForm();
  // Lays out, colours and shows the box for MessageText/MessageKind and
  // returns when it has been closed (the load handler).
  void Run();
  void CloseMessageBox();

  QLabel* LblMssg = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Image3 = nullptr;
  QLabel* LblExit = nullptr;
  QLabel* LblProg = nullptr;
  QPushButton* CmdBryt = nullptr;
  QPushButton* CmdExit = nullptr;

 private:
  void GiveTheWindowBack();

  bool mainWindowDisabledHere_ = false;
  bool suppressEventsTakenHere_ = false;
  BoxActivation activation_;  // the window active before the box
};

}  // namespace brq
