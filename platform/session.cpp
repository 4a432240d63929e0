/*
 * Decides, before the toolkit starts, whether any requested Qt platform can find a display: the
 * list comes from QT_QPA_PLATFORM or a -platform argument, each ';'-separated entry goes through
 * Usable, and a Swedish one-line message naming the program comes back when none can.
 */
#include "platform/session.h"

#include <QByteArray>
#include <QList>

#include "platform/launch.h"

namespace brq {

namespace {

bool Named(const char* variable) { return !qEnvironmentVariableIsEmpty(variable); }

// Whether the platform `entry` ("xcb", "wayland", "offscreen", "xcb:option")
// finds what it draws on.
bool Usable(const QByteArray& entry, bool displayArgument) {
  const qsizetype colon = entry.indexOf(':');
  const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
  // A -display argument counts as a display for xcb even with DISPLAY unset.
  if (name == "xcb") return displayArgument || Named("DISPLAY");
  if (name.startsWith("wayland")) return Named("WAYLAND_DISPLAY");
  // Any other platform, offscreen among them, needs no display.
  return true;
}

}  // namespace

QString MissingDisplayMessage(int argc, char** argv) {
  QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
  bool displayArgument = false;
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg(argv[i]);
    // The last -platform argument overrides the environment variable; a trailing "-platform" with
    // no value is ignored.
    if ((arg == "-platform" || arg == "--platform") && i + 1 < argc) platforms = argv[++i];
    if ((arg == "-display" || arg == "--display") && i + 1 < argc) displayArgument = true;
  }
  bool usable = false;
  if (platforms.trimmed().isEmpty()) {
    usable = displayArgument || Named("DISPLAY") || Named("WAYLAND_DISPLAY");  // X11, or Wayland in its session
  } else {
    for (const QByteArray& entry : platforms.split(';')) usable = usable || Usable(entry, displayArgument);
  }
  if (usable) return {};
  const QString program = ProgramNameFromPath(QString::fromLocal8Bit(argc > 0 ? argv[0] : "")).trimmed();
  return QStringLiteral("Program '") + program +
         QStringLiteral("' kan EJ startas utan grafisk skärm (DISPLAY eller WAYLAND_DISPLAY)!");
}

}  // namespace brq
