#pragma once
// QTFORM, the yes/no question box. Like the message box it disables the main
// window, takes the event suppression and waits in BoxWait (platform/boxwait.h),
// where a test's box answerer presses a button of the real, shown box.
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "template/systembox.h"

namespace brq {

class QtForm : public SystemBox {
  Q_OBJECT
 public:
  QtForm();
  // The load handler: lays out, colours and shows the box for MessageText,
  // QuestionCloseButton and DefaultAnswer (normalised here) and returns when
  // a button has been pressed; the answer is in DialogAnswer.
  void Run();

  QLabel* LblMssg = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* LblRam = nullptr;
  QLabel* LblProg = nullptr;
  QPushButton* CmdJa = nullptr;
  QPushButton* CmdNej = nullptr;
  QPushButton* CmdExit = nullptr;

 private:
  void Answer(qint16 answer);
  void DisableAnswerButtons();
  void ShowAnswerPrompt();

  bool answerGiven_ = false;
};

}  // namespace brq
