// The window layer presents the runtime's boxes: MSFORM and QTFORM.
#include "sub/boxes.h"
#include "template/msform.h"
#include "template/qtform.h"

namespace brq {

namespace {

class SystemBoxes : public BoxPresenter {
 public:
  void RunMessageBox() override {
    MsForm box;
    box.Run();
  }
  void RunQuestionBox() override {
    QtForm box;
    box.Run();
  }
};

SystemBoxes systemBoxes;
// Installed as soon as the window layer is loaded.
const bool installed = (SetBoxPresenter(&systemBoxes), true);

}  // namespace

}  // namespace brq
