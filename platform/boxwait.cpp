#include "platform/boxwait.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QWidget>

namespace brq {
namespace {
int openBoxes = 0;
}

bool BoxIsOpen() { return openBoxes > 0; }

void BoxWait(QWidget* box, const BoxSeen& seen, const std::function<bool()>& open,
             const std::function<QAbstractButton*(const QString&)>& find) {
  ++openBoxes;
  struct Leave {
    ~Leave() { --openBoxes; }
  } leave;
  while (open()) {
    if (BoxAnswerer* answerer = TheBoxAnswerer()) {
      const QString choice = answerer->Answer(box, seen);
      if (!open()) break;  // the answer's action closed the box
      if (!choice.isEmpty()) {
        if (QAbstractButton* b = find(choice)) {
          b->click();
          if (!open()) break;
        }
      }
    }
    QCoreApplication::processEvents();
    TheClock().Sleep(BoxWaitMs);
    QCoreApplication::processEvents();
  }
}

QAbstractButton* FindBoxButton(QWidget* box, const QString& nameOrText) {
  if (!box) return nullptr;
  const auto buttons = box->findChildren<QAbstractButton*>();
  for (QAbstractButton* b : buttons)
    if (b->objectName() == nameOrText && b->isVisible() && b->isEnabled()) return b;
  for (QAbstractButton* b : buttons) {
    if (!b->isVisible() || !b->isEnabled()) continue;
    QString t = b->text();
    if (t == nameOrText || t.remove(QLatin1Char('&')) == nameOrText) return b;
  }
  return nullptr;
}

}  // namespace brq
