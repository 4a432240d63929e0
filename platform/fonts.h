#pragma once
// The system's Windows fonts. Each is drawn with the metric-compatible font a
// Linux desktop has, so that texts keep the widths the windows were laid out
// for: MS Sans Serif and Arial with Liberation Sans, Calibri with Carlito
// (else Liberation Sans), Courier New with Liberation Mono. Which face a name
// finally gets is the font configuration's decision (LoadFontConfiguration).
#include <QByteArray>
#include <QFont>
#include <QString>
#include <optional>

namespace brq {

// Loads the font configuration before the window toolkit first needs a font
// and makes it fontconfig's current one: the one FONTCONFIG_FILE names when
// it is set, else the installed configuration beside the program `argv0`
// (InstalledFontConfiguration: the font folders and rendering rules the
// windows use, nothing else), else the system's own configuration.
// Fontconfig's own start would also read every template in its folder of
// available configurations, which no program uses. Call once, before the
// QApplication is made; does nothing when the configuration cannot be loaded
// (fontconfig then starts as it always does).
void LoadFontConfiguration(const char* argv0);

// The installed font configuration: FONTS.CONF in the folder of the program
// `argv0`, read as the system's shared text files are (without blocking, only
// a regular file, at most kMaxTextFileBytes, textio.h). It must be complete
// in itself: fontconfig would follow an <include> (or an entity of its
// document type) with a blocking open and an unbounded read. Nothing when
// there is none, it is anything else (a named pipe, a device, a larger
// file), it names another file to read, or it is no well-formed XML: the
// program then draws with the system's configuration.
std::optional<QByteArray> InstalledFontConfiguration(const char* argv0);

// A font of the windows' design, e.g. SystemFont("Courier New", 12, true), at the windows' scale.
QFont SystemFont(const QString& family, double points, bool bold);

// The fonts every window uses: labels and the status line MS Sans Serif 8.25
// bold, text boxes and combos Courier 12 bold, small boxes Courier 9.75 bold,
// buttons Calibri 9 bold.
QFont LabelFont();
QFont FieldFont();
QFont SmallFieldFont();
QFont ButtonFont();

}  // namespace brq
