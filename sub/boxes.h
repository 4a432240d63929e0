#pragma once
// The system's own modal boxes as the runtime opens them: the message box
// MSFORM (ShowMessage) and the question box QTFORM (ShowQuestion). The window
// layer presents them (template/msform, template/qtform) and installs itself
// here when its library is loaded; the runtime never includes it.
//
// A box reads what it shows from the globals (MessageText, MessageKind,
// QuestionCloseButton, DefaultAnswer), waits in the 75 ms pause loop until
// one of its buttons is pressed and leaves the answer in DialogAnswer.
namespace brq {

class BoxPresenter {
 public:
  virtual ~BoxPresenter() = default;
  virtual void RunMessageBox() = 0;
  virtual void RunQuestionBox() = 0;
};

// Without a presenter (a program without the window layer) no box is shown:
// the message box answers ST&ÄNG (0), the question box its close button (2).
BoxPresenter* TheBoxPresenter();
void SetBoxPresenter(BoxPresenter* presenter);

}  // namespace brq
