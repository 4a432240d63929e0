#include "layoutcheck.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace brq::test {

void ExpectEveryLabelTextWhole(const QWidget* window) {
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    SCOPED_TRACE(l->objectName().toStdString() + ": " + l->text().toStdString());
    const int flags = l->wordWrap() ? int(Qt::TextWordWrap) : 0;
    const QSize text =
        l->fontMetrics().boundingRect(QRect(0, 0, l->contentsRect().width(), 10000), flags, l->text()).size();
    EXPECT_LE(text.width(), l->contentsRect().width());
    EXPECT_LE(text.height(), l->contentsRect().height());
  }
}

QList<QWidget*> NamedControls(const QWidget* window, const QStringList& names, Unplaced unplaced) {
  QList<QWidget*> placed;
  for (const QString& name : names) {
    auto* w = window->findChild<QWidget*>(name);
    if (unplaced == Unplaced::Fail) {
      if (w)
        placed << w;
      else
        ADD_FAILURE() << "no control " << name.toStdString();
    } else if (w && w->isVisible()) {
      placed << w;
    }
  }
  return placed;
}

void ExpectNoOverlap(const QList<QWidget*>& placed, const QStringList& only) {
  for (int i = 0; i < placed.size(); ++i) {
    QWidget* a = placed.at(i);
    if (only.isEmpty()) {
      for (int j = i + 1; j < placed.size(); ++j)
        EXPECT_FALSE(a->geometry().intersects(placed.at(j)->geometry()))
            << a->objectName().toStdString() << " runs into " << placed.at(j)->objectName().toStdString();
    } else if (only.contains(a->objectName())) {
      ExpectClearOf({a}, placed);
    }
  }
}

void ExpectClearOf(const QList<QWidget*>& these, const QList<QWidget*>& others) {
  for (QWidget* a : these)
    for (QWidget* other : others)
      if (other != a)
        EXPECT_FALSE(a->geometry().intersects(other->geometry()))
            << a->objectName().toStdString() << " runs into " << other->objectName().toStdString();
}

void ExpectInsideWindow(const QWidget* window, const QList<QWidget*>& placed, const QStringList& except) {
  for (QWidget* w : placed) {
    if (except.contains(w->objectName())) continue;
    EXPECT_TRUE(window->rect().contains(w->geometry())) << w->objectName().toStdString();
  }
}

void ExpectLayoutClear(const QWidget* window, const QStringList& names, Unplaced unplaced,
                       const QStringList& mayLeave) {
  ExpectEveryLabelTextWhole(window);
  const QList<QWidget*> placed = NamedControls(window, names, unplaced);
  ExpectNoOverlap(placed);
  ExpectInsideWindow(window, placed, mayLeave);
}

}  // namespace brq::test
