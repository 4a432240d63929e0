#include "platform/fonts.h"

#include <QStringList>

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
