#include "platform/fonts.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

#include "platform/runerror.h"
#include "platform/textio.h"
#include "platform/workstation.h"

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
    // The print window's "Courier": without a face of its own the toolkit's
    // monospace fallback could pick another face first.
    QFont::insertSubstitutions(QStringLiteral("Courier"), {QStringLiteral("Liberation Mono")});
    return true;
  }();
  (void)done;
}

// Whether a font configuration would have fontconfig read another file: an
// <include> element, or an entity its document type declares (which may
// name a file). One that cannot be read through counts as such.
bool NamesOtherFiles(const QByteArray& text) {
  QXmlStreamReader xml(text);
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("include")) return true;
    if (token == QXmlStreamReader::DTD && !xml.entityDeclarations().isEmpty()) return true;
  }
  return xml.hasError();
}

}  // namespace

std::optional<QByteArray> InstalledFontConfiguration(const char* argv0) {
  if (!argv0) return std::nullopt;
  const QByteArray program(argv0);
  const qsizetype slash = program.lastIndexOf('/');
  if (slash < 0) return std::nullopt;
  // A missing or refused file is no error of the program's: the pending
  // error stays as it was.
  const RuntimeError pending = PendingError();
  auto text = ReadSharedTextFile(QFile::decodeName(program.left(slash + 1) + "FONTS.CONF"));
  PendingError() = pending;
  if (text && NamesOtherFiles(*text)) return std::nullopt;
  return text;
}

void LoadFontConfiguration(const char* argv0) {
#ifdef BRQ_HAVE_FONTCONFIG
  static bool done = false;
  if (done) return;
  done = true;
  std::optional<QByteArray> own;
  if (!qEnvironmentVariableIsSet("FONTCONFIG_FILE")) own = InstalledFontConfiguration(argv0);
  FcConfig* config = FcConfigCreate();
  if (!config) return;
  const bool loaded = own ? FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(own->constData()), FcTrue)
                          : FcConfigParseAndLoad(config, nullptr, FcTrue);
  if (!loaded || !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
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
  f.setPointSizeF(points * WindowScale());  // the windows' scale (workstation.h)
  f.setBold(bold);
  if (family.startsWith(QLatin1String("Courier"))) f.setStyleHint(QFont::Monospace);
  return f;
}

QFont LabelFont() { return SystemFont(QStringLiteral("MS Sans Serif"), 8.25, true); }
QFont FieldFont() { return SystemFont(QStringLiteral("Courier New"), 12, true); }
QFont SmallFieldFont() { return SystemFont(QStringLiteral("Courier New"), 9.75, true); }
QFont ButtonFont() { return SystemFont(QStringLiteral("Calibri"), 9, true); }

}  // namespace brq
