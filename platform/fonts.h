#pragma once
// The system's Windows fonts. Each is drawn with the metric-compatible font a
// Linux desktop has, so that texts keep the widths the windows were laid out
// for: MS Sans Serif and Arial with Liberation Sans, Calibri with Carlito
// (else Liberation Sans), Courier New with Liberation Mono.
#include <QFont>
#include <QString>

namespace brq {

// Loads the font configuration before the window toolkit first needs a font
// and makes it fontconfig's current one: FONTS.CONF in the folder of the
// program `argv0` when the installation put one there (the font folders and
// rendering rules the windows use, nothing else), else FONTCONFIG_FILE or the
// system's own configuration. Fontconfig's own start would also read every
// template in its folder of available configurations, which no program uses.
// Call once, before the QApplication is made; does nothing when the
// configuration cannot be loaded (fontconfig then starts as it always does).
void LoadFontConfiguration(const char* argv0);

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
