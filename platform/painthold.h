#pragma once
// Holds the painting of a window while a routine changes most of it step by
// step (a start-up, a program handing over to the next one): every step that
// lets events run would draw it again. The window is drawn once, when the
// hold ends (at its end of scope), or as soon as another window (a box) is
// shown, so that a box never stands over a window not yet drawn.
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace brq {

class PaintHold : public QObject {
 public:
  explicit PaintHold(QWidget* window);
  ~PaintHold() override;
  PaintHold(const PaintHold&) = delete;
  PaintHold& operator=(const PaintHold&) = delete;
  void Release();
  // Releases every hold in force: a wait the user must see (the record
  // server slow to answer) shows the windows as they stand.
  static void ReleaseAll();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  bool held_ = false;
};

}  // namespace brq
