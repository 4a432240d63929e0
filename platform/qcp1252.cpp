#include "platform/qcp1252.h"

#include "platform/base/cp1252.h"

namespace brq {

QString FromCp1252(QByteArrayView bytes) {
  QString out;
  out.reserve(bytes.size());
  for (char b : bytes) out += QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(b))));
  return out;
}

QByteArray ToCp1252(const QString& text, bool* ok) {
  QByteArray out;
  out.reserve(text.size());
  bool all = true;
  for (QChar c : text) {
    unsigned char b;
    if (UnicodeToCp1252(c.unicode(), b)) {
      out += static_cast<char>(b);
    } else {
      out += '?';
      all = false;
    }
  }
  if (ok) *ok = all;
  return out;
}

bool IsCp1252(QChar c) {
  unsigned char b;
  return UnicodeToCp1252(c.unicode(), b);
}

QChar Cp1252Upper(QChar c) {
  QChar u = c.toUpper();
  return IsCp1252(u) ? u : c;
}

QString Cp1252Upper(const QString& text) {
  QString out = text;
  for (auto& c : out) c = Cp1252Upper(c);
  return out;
}

QChar Cp1252Lower(QChar c) {
  QChar l = c.toLower();
  return IsCp1252(l) ? l : c;
}

QString Cp1252Lower(const QString& text) {
  QString out = text;
  for (auto& c : out) c = Cp1252Lower(c);
  return out;
}

}  // namespace brq
