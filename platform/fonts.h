#pragma once
// The system's Windows fonts. Each is drawn with the metric-compatible font a
// Linux desktop has, so that texts keep the widths the windows were laid out
// for: MS Sans Serif and Arial with Liberation Sans, Calibri with Carlito
// (else Liberation Sans), Courier New with Liberation Mono.
#include <QFont>
#include <QString>

namespace brq {

// A font of the windows' design, e.g. SystemFont("Courier New", 12, true).
QFont SystemFont(const QString& family, double points, bool bold);

// The fonts every window uses: labels and the status line MS Sans Serif 8.25
// bold, text boxes and combos Courier 12 bold, small boxes Courier 9.75 bold,
// buttons Calibri 9 bold.
QFont LabelFont();
QFont FieldFont();
QFont SmallFieldFont();
QFont ButtonFont();

}  // namespace brq
