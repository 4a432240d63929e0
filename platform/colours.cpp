/*
 * Converts &HBBGGRR numbers to and from QColor, applies them to widget palettes, and converts
 * twips to pixels at the screen's dpi and the window scale. SetBackColour records the number on
 * the widget, so BackColourOf returns it as it was given. A widget never coloured that way reports
 * its palette's Window colour instead.
 */
#include "platform/colours.h"

#include "platform/buttonstyle.h"
#include "platform/workstation.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace brq {

// Red is the low byte: 0x0000C0 gives red 192, green 0, blue 0.
QColor VbColour(std::uint32_t bbggrr) {
  return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}

namespace {
std::uint32_t ToVb(const QColor& c) {
  return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}
}  // namespace

void SetBackColour(QWidget* w, std::uint32_t bbggrr) {
  if (!w) return;
  UseFlatButtonLook(w);
  QPalette p = w->palette();
  const QColor c = VbColour(bbggrr);
  // All three colour groups are set, so an inactive or disabled widget keeps the same colour.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, c);
    p.setColor(group, QPalette::Button, c);
    p.setColor(group, QPalette::Base, c);
  }
  w->setPalette(p);
  w->setAutoFillBackground(true);
  w->setProperty("brqBackColour", QVariant::fromValue<uint>(bbggrr));
}

void SetForeColour(QWidget* w, std::uint32_t bbggrr) {
  if (!w) return;
  QPalette p = w->palette();
  const QColor c = VbColour(bbggrr);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::WindowText, c);
    p.setColor(group, QPalette::ButtonText, c);
    p.setColor(group, QPalette::Text, c);
  }
  w->setPalette(p);
}

std::uint32_t BackColourOf(const QWidget* w) {
  if (!w) return 0;
  const QVariant v = w->property("brqBackColour");
  if (v.isValid()) return v.toUInt();
  return ToVb(w->palette().color(QPalette::Window));
}

std::uint32_t ForeColourOf(const QWidget* w) {
  return w ? ToVb(w->palette().color(QPalette::Active, QPalette::WindowText)) : 0;
}

namespace {
// With no primary screen, 96 dpi is assumed.
double Dpi() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInchX() : 96.0;
}
}  // namespace

// At the scale the windows are drawn at (a trial's workstation may draw them
// smaller, workstation.h).
int TwipsToPixels(int twips) { return qRound(twips * Dpi() * WindowScale() / 1440.0); }
// The inverse of TwipsToPixels, and both round: at 96 dpi and scale 1, 1440 twips give 96 pixels
// and 1 pixel gives 15 twips, but 7 twips round to 0 pixels.
int PixelsToTwips(int pixels) { return qRound(pixels * 1440.0 / (Dpi() * WindowScale())); }

}  // namespace brq
