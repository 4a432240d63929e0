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
//   BRQ_WORKSTATION_SIDE  "left" or "right": the side of the screen where
//                         the program's main window is put.
// Unset, as everywhere but in the trial, nothing changes.
class QWidget;

namespace brq {

// Once the application object exists.
void ApplyWorkstationName();
// A main window, before it is first shown (it replaces the place the
// program gives it).
void PlaceOnWorkstationSide(QWidget* window);

}  // namespace brq
