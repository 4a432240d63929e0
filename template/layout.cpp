/*
 * Builds the windows' controls from twip coordinates: Place converts each of left, top, width and
 * height with TwipsToPixels, and the Make helpers create a widget under the given parent, name and
 * font it, place it and paint it. MakeBorderedBox builds on MakeLabel, and MakeFramedButton on
 * MakeBox. Combo boxes from MakeTypedList get a wheel filter and a select-on-choice hook.
 */
#include "template/layout.h"

#include <QApplication>
#include <QEvent>

#include "platform/colours.h"
#include "platform/fonts.h"

namespace brq {

void Place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
                  const QFont& font) {
  return MakeLabel(parent, QString::fromUtf8(name), text, left, top, width, height, font);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width, int height,
                  const QFont& font) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  // Plain text, so a "<" in built text never starts markup.
  l->setTextFormat(Qt::PlainText);
  l->setFont(font);
  l->setText(text);
  if (width > 0) {
    Place(l, left, top, width, height);
  } else {
    // Without a width the height argument is ignored; the label is sized to its text and only
    // moved.
    l->adjustSize();
    l->move(TwipsToPixels(left), TwipsToPixels(top));
  }
  return l;
}

QLabel* MakeBox(QWidget* parent, const char* name, std::uint32_t colour, int left, int top, int width, int height) {
  auto* box = new QLabel(parent);
  box->setObjectName(QLatin1String(name));
  Place(box, left, top, width, height);
  SetBackColour(box, colour);
  return box;
}

QLabel* MakeBorderedBox(QWidget* parent, const QString& name, std::uint32_t back, int left, int top, int width,
                        int height, const QFont& font, std::uint32_t fore) {
  QLabel* box = MakeLabel(parent, name, QString(), left, top, width, height, font);
  box->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(box, back);
  SetForeColour(box, fore);
  return box;
}

QLineEdit* MakeField(QWidget* parent, const char* name, int maxLength, int left, int top, int width, bool small) {
  auto* f = new QLineEdit(parent);
  f->setObjectName(QLatin1String(name));
  f->setMaxLength(maxLength);
  f->setFont(small ? SmallFieldFont() : FieldFont());
  f->setFrame(true);
  Place(f, left, top, width, 300);
  // Every field starts disabled on light grey until the window enables it.
  f->setEnabled(false);
  SetBackColour(f, colour::LightGrey);
  return f;
}

namespace {

// The wheel turns a list's choice only while the list has the focus: over
// a list the user is not in, it would change what the list shows behind the
// check its choice passed.
class WheelOnlyWhenFocused : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only wheel events are filtered; every other event goes on to the list.
    if (event->type() != QEvent::Wheel) return false;
    // The filter is installed only on the combo boxes MakeTypedList makes, so the watched object
    // is a widget.
    auto* list = static_cast<QWidget*>(watched);
    // An editable combo's line edit can hold the focus, hence the ancestor test as well as
    // hasFocus.
    if (list->hasFocus() || list->isAncestorOf(QApplication::focusWidget())) return false;
    event->ignore();
    // Returning true keeps the wheel event from the list, so its choice stays as it was.
    return true;
  }
};

}  // namespace

QComboBox* MakeTypedList(QWidget* parent, const char* name, const QFont& font) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QLatin1String(name));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setCompleter(nullptr);
  box->setFont(font);
  // The filter is a child of the box and is deleted with it.
  box->installEventFilter(new WheelOnlyWhenFocused(box));
  // An item chosen (Up/Down, the wheel, the drop-down) stands selected in the
  // text: a character typed next replaces it, as in a list box the user can
  // type into, instead of being added after the item's text.
  QObject::connect(box, &QComboBox::activated, box, [box] {
    if (QLineEdit* edit = box->lineEdit()) edit->selectAll();
  });
  return box;
}

QPlainTextEdit* MakeLineList(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* list = new QPlainTextEdit(parent);
  list->setObjectName(QLatin1String(name));
  list->setReadOnly(true);
  list->setUndoRedoEnabled(false);
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  list->setFont(SystemFont(QStringLiteral("Courier New"), 9.75, true));
  Place(list, left, top, width, height);
  SetBackColour(list, colour::White);
  return list;
}

QPushButton* MakeFramedButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                              std::uint32_t frameColour, const char* frameName, const QFont& font,
                              QPushButton* existing) {
  // The frame is 45 twips larger on each side: 1185 + 90 = 1275 wide, 375 + 90 = 465 high.
  MakeBox(parent, frameName, frameColour, left - 45, top - 45, 1275, 465);
  QPushButton* b = existing ? existing : new QPushButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(caption);
  b->setFont(font);
  b->setFlat(false);
  Place(b, left, top, 1185, 375);
  // An existing button was made before its frame and would lie under it; raising puts it on top.
  b->raise();
  return b;
}

void EndCaptionBy(QLabel* caption, int rightPx) {
  // Pixel units, unlike the twips of the other helpers; only a caption that overruns is moved, and
  // only along x.
  if (caption->x() + caption->width() > rightPx) caption->move(rightPx - caption->width(), caption->y());
}

}  // namespace brq
