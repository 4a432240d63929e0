#pragma once
// The menu's calendar: today's month as a small grid of days under their
// one-letter weekday heads, today marked. Only a display of the date; nothing
// reads it and it takes no input. Painted by the widget itself in its font (a
// full calendar control builds a navigation bar, menus and a table view the
// menu never shows).
#include <QDate>
#include <QWidget>

namespace brq {

class TodayCalendar : public QWidget {
 public:
  explicit TodayCalendar(QWidget* parent = nullptr);

  // The day shown as today; its month is the one drawn. Repaints only on a change.
  void SetToday(const QDate& today);
  QDate Today() const { return today_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QDate today_;
};

}  // namespace brq
