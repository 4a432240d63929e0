#include "platform/buttonstyle.h"

#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>

namespace brq {

namespace {

constexpr int kFocusInset = 3;  // the focus frame's distance from the button's edge

// The toolkit's style for everything but the button's face, its focus frame
// and the caption of a pressed button.
class FlatButtonStyle : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelButtonCommand) {
      DrawPanel(option, painter);
      return;
    }
    // The face draws the focus frame: the toolkit's style would draw its own
    // only after a key moved the focus.
    if (element == PE_FrameFocusRect) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_PushButtonLabel && (option->state & (State_Sunken | State_On))) {
      // The toolkit's style never moves the caption of a pressed button.
      painter->save();
      painter->translate(1, 1);
      QProxyStyle::drawControl(element, option, painter, widget);
      painter->restore();
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  // The face fills the whole button, also a box's default button.
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_ButtonDefaultIndicator) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

 private:
  // The back colour flat over the whole face, inside a one-pixel frame: mid
  // grey, black while the button has the focus or is pressed. A pressed
  // button is a shade darker. The focus frame whenever the button has the
  // focus, however it came there.
  static void DrawPanel(const QStyleOption* option, QPainter* painter) {
    const QRect r = option->rect;
    const bool down = option->state & (State_Sunken | State_On);
    const bool focused = (option->state & State_HasFocus) && (option->state & State_Enabled);
    QColor back = option->palette.color(QPalette::Button);
    if (down) back = back.darker(115);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(r, back);
    const QColor frame = (focused || down) ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80);
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), frame);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), frame);
    painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), frame);
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), frame);
    painter->restore();
    if (focused) DrawFocusFrame(r.adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset), painter);
  }

  // A dotted rectangle, every other pixel, as the design's focus frame.
  static void DrawFocusFrame(const QRect& r, QPainter* painter) {
    if (r.width() < 2 || r.height() < 2) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QColor dot(Qt::black);
    for (int x = r.left(); x <= r.right(); x += 2) {
      painter->fillRect(QRect(x, r.top(), 1, 1), dot);
      painter->fillRect(QRect(x, r.bottom(), 1, 1), dot);
    }
    for (int y = r.top(); y <= r.bottom(); y += 2) {
      painter->fillRect(QRect(r.left(), y, 1, 1), dot);
      painter->fillRect(QRect(r.right(), y, 1, 1), dot);
    }
    painter->restore();
  }
};

QStyle* TheFlatButtonStyle() {
  // One for all buttons, kept for the life of the process: a widget does not
  // own the style it is given.
  static QStyle* style = new FlatButtonStyle;
  return style;
}

}  // namespace

void UseFlatButtonLook(QWidget* button) {
  if (!qobject_cast<QPushButton*>(button)) return;
  QStyle* style = TheFlatButtonStyle();
  if (button->style() != style) button->setStyle(style);
}

}  // namespace brq
