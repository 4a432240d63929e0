#pragma once
// What the program's own boxes (MSFORM, QTFORM) share: a title-only dialog
// window on top, closed only by its buttons, whose Escape presses the box's
// cancel button while that button is shown and enabled.
#include <QPushButton>
#include <QWidget>

namespace brq {

class SystemBox : public QWidget {
  Q_OBJECT
 public:
  explicit SystemBox(const QString& objectName);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  QPushButton* escapeButton_ = nullptr;  // set by the box
};

}  // namespace brq
