#pragma once
// Several workstations tried on one machine (tools/server-trial) are told
// apart on the screen by two settings the trial gives their programs, which
// every program they start inherits:
//   BRQ_WORKSTATION       a name the window system shows after each window's
//                         own caption ("BRQMENYN - Workstation 1"): Qt's
//                         application display name, which it adds to the
//                         title it hands the window system; what the windows
//                         themselves say (their titles, their text) stays
//                         as it is.
//   BRQ_WORKSTATION_SIDE  "left" or "right": the half of the screen where
//                         the program's main window is put, side by side
//                         with the other workstation's. A main window that
//                         does not fit its half at its design's size is
//                         drawn smaller, all of it alike (WindowScale).
// Unset, as everywhere but in the trial, nothing changes.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace brq {

// Once the application object exists.
void ApplyWorkstationName();

// A main window of a trial's workstation in its half of the free area of the
// screen `area`, room left around it for the frame the window manager draws
// (its border and title bar): the scale (at most 1) at which a window of
// `window` pixels fits there, and where the top left corner of a window of
// `window` pixels goes there.
double ScaleForHalf(const QRect& area, const QSize& window);
QPoint PlaceInHalf(bool right, const QRect& area, const QSize& window);

// The scale the program's windows are drawn at: 1, unless a main window of a
// trial's workstation did not fit its half of the screen (FitWorkstationSide).
// Twips (colours.h) and the windows' fonts (fonts.h) are taken at this scale.
double WindowScale();

// A main window of the design's size in twips, before it is laid out: on a
// trial's workstation, the scale at which it fits its half of the screen.
void FitWorkstationSide(int widthTwips, int heightTwips);

// A main window, before it is first shown (it replaces the place the
// program gives it).
void PlaceOnWorkstationSide(QWidget* window);

}  // namespace brq
