/*
 * Checks a window's layout with two kinds of tests. Label text must fit inside the label's
 * contents as measured by font metrics; for plain-text labels it is also drawn unclipped on a
 * padded canvas, and any ink outside the rectangle the label draws in is reported. Controls are
 * found by object name and their geometries compared pairwise and against the window's rectangle.
 * ExpectLayoutClear runs the label check, the lookup, the overlap check and the containment check
 * in that order.
 */
#include "layoutcheck.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <gtest/gtest.h>

namespace brq::test {

namespace {

// Where a label draws its plain text: its contents less its margin and
// indent, as QLabel's own paint does.
QRect TextRect(const QLabel* l, int& flags) {
  // Margin comes off every side. Indent applies only on the sides the alignment names; a negative
  // indent on a framed label means half the width of 'x'.
  QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
  const Qt::Alignment align = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
  int indent = l->indent();
  if (indent < 0 && l->frameWidth() > 0) indent = l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
  if (indent > 0) {
    if (align & Qt::AlignLeft) r.setLeft(r.left() + indent);
    if (align & Qt::AlignRight) r.setRight(r.right() - indent);
    if (align & Qt::AlignTop) r.setTop(r.top() + indent);
    if (align & Qt::AlignBottom) r.setBottom(r.bottom() - indent);
  }
  flags = int(align) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
  return r;
}

// The ink of the label's text drawn as the label draws it, but without its
// clip: what falls outside the rectangle the label draws its text in is what
// the label cuts off (the ring of an Å above a box too low, the end of a
// line). Pixels of less than half cover (the edge of a letter's smoothing)
// do not count.
QRect InkOutside(const QLabel* l) {
  int flags = 0;
  const QRect text = TextRect(l, flags);
  // Four line heights of padding on each side leave room for overflowing ink, such as a ring above
  // a capital. With a line height of 16, pad is 64 and the canvas is 128 px wider and taller than
  // the text rectangle.
  const int pad = 4 * l->fontMetrics().height();
  // Moves the text rectangle's top-left corner to (pad, pad) on the canvas.
  const QPoint shift(pad - text.left(), pad - text.top());
  QImage canvas(text.width() + 2 * pad, text.height() + 2 * pad, QImage::Format_ARGB32);
  // Using the label's logical DPI makes point-sized fonts draw at the same pixel size as on
  // screen.
  canvas.setDotsPerMeterX(qRound(l->logicalDpiX() / 0.0254));
  canvas.setDotsPerMeterY(qRound(l->logicalDpiY() / 0.0254));
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setFont(l->font());
    p.setPen(Qt::black);
    p.drawText(text.translated(shift), flags | Qt::TextDontClip, l->text());
  }
  const QRect inside = text.translated(shift);
  QRect outside;
  // Each outside pixel of alpha 128 or more becomes a 1×1 rectangle shifted back to label
  // coordinates. Their union is the bounding box of all cut-off ink, in the same coordinates as
  // TextRect.
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (qAlpha(canvas.pixel(x, y)) >= 128 && !inside.contains(x, y))
        outside |= QRect(QPoint(x, y) - shift, QSize(1, 1));
  return outside;
}

}  // namespace

void ExpectEveryLabelTextWhole(const QWidget* window) {
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    SCOPED_TRACE(l->objectName().toStdString() + ": " + l->text().toStdString());
    const int flags = l->wordWrap() ? int(Qt::TextWordWrap) : 0;
    // The 10000-pixel height lets wrapped text grow downward freely, so only the comparisons below
    // decide whether it fits.
    const QSize text =
        l->fontMetrics().boundingRect(QRect(0, 0, l->contentsRect().width(), 10000), flags, l->text()).size();
    EXPECT_LE(text.width(), l->contentsRect().width());
    EXPECT_LE(text.height(), l->contentsRect().height());
    if (l->textFormat() == Qt::PlainText) {
      const QRect outside = InkOutside(l);
      int drawn = 0;
      // TextRect is computed again only for the message; its flags are not used.
      const QRect in = TextRect(l, drawn);
      EXPECT_TRUE(outside.isEmpty()) << "ink cut off at (" << outside.x() << ", " << outside.y() << ") "
                                     << outside.width() << "x" << outside.height() << " of a text rectangle at ("
                                     << in.x() << ", " << in.y() << ") " << in.width() << "x" << in.height();
    }
  }
}

QList<QWidget*> NamedControls(const QWidget* window, const QStringList& names, Unplaced unplaced) {
  QList<QWidget*> placed;
  for (const QString& name : names) {
    auto* w = window->findChild<QWidget*>(name);
    // Fail keeps a control even when it is hidden; Skip drops hidden controls as well as names not
    // found.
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
      // Each pair is checked once (j > i). QRect's right and bottom are its last pixels, so
      // controls that only sit edge to edge do not intersect.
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
    for (QWidget* other : others) {
      // A control is never checked against itself, so `these` may also appear in `others`.
      if (other != a) {
        EXPECT_FALSE(a->geometry().intersects(other->geometry()))
            << a->objectName().toStdString() << " runs into " << other->objectName().toStdString();
      }
    }
}

void ExpectInsideWindow(const QWidget* window, const QList<QWidget*>& placed, const QStringList& except) {
  for (QWidget* w : placed) {
    if (except.contains(w->objectName())) continue;
    // Geometry is in the parent's coordinates and is compared with the window's own rectangle.
    EXPECT_TRUE(window->rect().contains(w->geometry())) << w->objectName().toStdString();
  }
}

void ExpectLayoutClear(const QWidget* window, const QStringList& names, Unplaced unplaced,
                       const QStringList& mayLeave) {
  ExpectEveryLabelTextWhole(window);
  const QList<QWidget*> placed = NamedControls(window, names, unplaced);
  // The overlap check runs over all placed controls, with no `only` list.
  ExpectNoOverlap(placed);
  ExpectInsideWindow(window, placed, mayLeave);
}

}  // namespace brq::test
