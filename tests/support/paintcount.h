#pragma once
// Counts the paints that reach a window or any of its controls, from the
// moment it is made (or Reset) on; with `except`, leaving out that control's
// own (a button drawing itself as released) and those of what lies under it.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace brq::test {

class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* window, QWidget* except = nullptr) : window_(window), except_(except) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~PaintCount() override { QCoreApplication::instance()->removeEventFilter(this); }
  int Count() const { return count_; }
  void Reset() { count_ = 0; }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType() || !window_) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != window_) return false;
    if (except_ && (w == except_ || w->isAncestorOf(except_))) return false;
    ++count_;
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> except_;
  int count_ = 0;
};

}  // namespace brq::test
