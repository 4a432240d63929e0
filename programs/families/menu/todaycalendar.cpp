/*
 * Draws today's month as a grid of seven columns: a row of weekday heads, then each day in its
 * weekday's column, with weekends in red and today on the highlight colour. SetToday stores the
 * date and asks for a repaint only when it changes. paintEvent does all the drawing from that date
 * and the widget's size, palette and font. An invalid date, the default, leaves the widget blank.
 */
#include "programs/families/menu/todaycalendar.h"

#include <QPainter>

namespace brq {

namespace {
constexpr int kColumns = 7;
constexpr int kRows = 7;  // the weekday heads and up to six weeks
// Monday first, as the Swedish calendar; Saturday and Sunday in red.
constexpr char16_t kHeads[kColumns] = {u'M', u'T', u'O', u'T', u'F', u'L', u'S'};
bool Weekend(int column) { return column >= 5; }
}  // namespace

TodayCalendar::TodayCalendar(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TodayCalendar::SetToday(const QDate& today) {
  if (today == today_) return;
  today_ = today;
  update();
}

void TodayCalendar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Base));
  if (!today_.isValid()) return;
  p.setFont(font());

  const int w = width();
  const int h = height();
  // The edges come from integer division of the whole width and height, so cells differ by at most
  // a pixel and together cover the widget without gaps.
  const auto cell = [&](int column, int row) {
    const int x0 = column * w / kColumns;
    const int y0 = row * h / kRows;
    return QRect(x0, y0, (column + 1) * w / kColumns - x0, (row + 1) * h / kRows - y0);
  };

  const QColor text = pal.color(QPalette::Text);
  const QColor weekend = Qt::red;
  for (int c = 0; c < kColumns; ++c) {
    p.setPen(Weekend(c) ? weekend : text);
    p.drawText(cell(c, 0), Qt::AlignCenter, QString(QChar(kHeads[c])));
  }

  const QDate firstOfMonth(today_.year(), today_.month(), 1);
  // dayOfWeek counts Monday as 1, so offset is the number of empty cells before day 1. For a month
  // that starts on a Wednesday, offset is 2 and day 10 gets slot 11: column 4, row 2.
  const int offset = firstOfMonth.dayOfWeek() - 1;
  for (int d = 1; d <= today_.daysInMonth(); ++d) {
    const int slot = offset + d - 1;
    const int column = slot % kColumns;
    const QRect r = cell(column, 1 + slot / kColumns);
    if (d == today_.day()) {
      p.fillRect(r, pal.color(QPalette::Highlight));
      p.setPen(pal.color(QPalette::HighlightedText));
    } else {
      p.setPen(Weekend(column) ? weekend : text);
    }
    p.drawText(r, Qt::AlignCenter, QString::number(d));
  }
}

}  // namespace brq
