#include "template/systembox.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace brq {

SystemBox::SystemBox(const QString& objectName)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName(objectName);
  setWindowTitle(QStringLiteral(" ProgramMeddelande"));
}

void SystemBox::closeEvent(QCloseEvent* event) { event->ignore(); }

void SystemBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (escapeButton_ && escapeButton_->isVisible() && escapeButton_->isEnabled()) escapeButton_->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace brq
