#pragma once
// Placing a window's controls by the design's twips (1440 to the inch): each
// helper makes the control under its design name, with the design's font,
// and puts it at left, top, width, height in twips.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <cstdint>

#include "platform/colours.h"
#include "platform/fonts.h"

namespace brq {

void Place(QWidget* w, int leftTwips, int topTwips, int widthTwips, int heightTwips);

// A label of built text (plain text, the label font unless another is
// given). Without a width it takes the size of its text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width = 0,
                  int height = 0, const QFont& font = LabelFont());
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width = 0,
                  int height = 0, const QFont& font = LabelFont());
// A label used as a coloured box (a frame behind a button, a grey panel).
QLabel* MakeBox(QWidget* parent, const char* name, std::uint32_t colour, int left, int top, int width, int height);
// A coloured box with a thin border: a panel under a group of controls, or a
// value shown in `font` and `fore` on `back`.
QLabel* MakeBorderedBox(QWidget* parent, const QString& name, std::uint32_t back, int left, int top, int width,
                        int height, const QFont& font = LabelFont(), std::uint32_t fore = colour::Black);

// A text box of `maxLength` characters, 300 twips high, disabled on light
// grey until its step comes; small boxes use the small field font.
QLineEdit* MakeField(QWidget* parent, const char* name, int maxLength, int left, int top, int width, bool small);

// A list box the user can also type into (a code list, the printer box):
// what is typed stays as typed, nothing completes it from the items, a
// typed text is never added to the items, an item chosen stands selected
// (what is typed next takes its place), and the mouse wheel turns the
// choice only while the list has the focus.
QComboBox* MakeTypedList(QWidget* parent, const char* name, const QFont& font);

// A read-only list of lines on white in the fixed-pitch list font (Courier
// New 9.75 bold): no wrapping, no undo.
QPlainTextEdit* MakeLineList(QWidget* parent, const char* name, int left, int top, int width, int height);

// A button of 1185 x 375 twips on its coloured frame label (1275 x 465,
// 45 twips round it), in the graphical style that shows its back colour.
// `existing` is a button made earlier (the window's own exit button) that
// is named, placed and raised over its new frame instead of a new one.
QPushButton* MakeFramedButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                              std::uint32_t frameColour, const char* frameName, const QFont& font = ButtonFont(),
                              QPushButton* existing = nullptr);

// A caption whose text would run past `rightPx` (into the next control, or
// past the end of its own field) moves left so that it ends there.
void EndCaptionBy(QLabel* caption, int rightPx);

}  // namespace brq
