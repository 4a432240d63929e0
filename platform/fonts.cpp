#include "platform/fonts.h"

#include <QStringList>
#include <string>
#include <unistd.h>

#ifdef BRQ_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace brq {

namespace {

void SubstituteWindowsFonts() {
  static const bool done = [] {
    const QString sans = QStringLiteral("Liberation Sans");
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {sans});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {sans});
    QFont::insertSubstitutions(QStringLiteral("Calibri"), {QStringLiteral("Carlito"), sans});
    QFont::insertSubstitutions(QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono")});
    return true;
  }();
  (void)done;
}

}  // namespace

void LoadFontConfiguration(const char* argv0) {
#ifdef BRQ_HAVE_FONTCONFIG
  static bool done = false;
  if (done) return;
  done = true;
  std::string own;
  if (argv0 && !qEnvironmentVariableIsSet("FONTCONFIG_FILE")) {
    const std::string path(argv0);
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) {
      own = path.substr(0, slash + 1) + "FONTS.CONF";
      if (::access(own.c_str(), R_OK) != 0) own.clear();
    }
  }
  FcConfig* config = FcConfigCreate();
  if (!config) return;
  const auto* file = own.empty() ? nullptr : reinterpret_cast<const FcChar8*>(own.c_str());
  if (!FcConfigParseAndLoad(config, file, FcTrue) || !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
    FcConfigDestroy(config);
    return;
  }
  // From fontconfig 2.13.1 on, the current configuration holds a reference
  // of its own; before, the one made here is it.
  if (FcGetVersion() >= 21301) FcConfigDestroy(config);
#else
  (void)argv0;
#endif
}

QFont SystemFont(const QString& family, double points, bool bold) {
  SubstituteWindowsFonts();
  QFont f(family);
  f.setPointSizeF(points);
  f.setBold(bold);
  if (family.startsWith(QLatin1String("Courier"))) f.setStyleHint(QFont::Monospace);
  return f;
}

QFont LabelFont() { return SystemFont(QStringLiteral("MS Sans Serif"), 8.25, true); }
QFont FieldFont() { return SystemFont(QStringLiteral("Courier New"), 12, true); }
QFont SmallFieldFont() { return SystemFont(QStringLiteral("Courier New"), 9.75, true); }
QFont ButtonFont() { return SystemFont(QStringLiteral("Calibri"), 9, true); }

}  // namespace brq
