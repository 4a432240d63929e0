#include "platform/qcp1252.h"

#include "platform/base/cp1252.h"

namespace brq {

// Both directions fill a buffer of the final size in one pass (a record
// buffer of 1024 characters goes through them on every record call).
QString FromCp1252(QByteArrayView bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  FromCp1252(bytes, out.data());
  return out;
}

void FromCp1252(QByteArrayView bytes, QChar* out) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    *out++ = QChar(static_cast<char16_t>(b < 0x80 || b >= 0xA0 ? b : Cp1252ToUnicode(b)));
  }
}

QByteArray ToCp1252(const QString& text, bool* ok) { return ToCp1252(QStringView(text), ok); }

QByteArray ToCp1252(QStringView text, bool* ok) {
  QByteArray out(text.size(), Qt::Uninitialized);
  char* d = out.data();
  bool all = true;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    unsigned char b;
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      *d++ = static_cast<char>(u);
    } else if (UnicodeToCp1252(u, b)) {
      *d++ = static_cast<char>(b);
    } else {
      *d++ = '?';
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
  // ASCII, most of every text, without the Unicode tables.
  if (c.unicode() < 0x80) return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 0x20) : c;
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
