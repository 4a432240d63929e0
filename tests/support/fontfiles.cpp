/*
 * Makes a copy of a TrueType font under another family name by editing its name table in place. It
 * finds the 'name' table through the table directory, overwrites the strings of the family,
 * unique, full, typographic and WWS records with `family`, and the PostScript record with `family`
 * minus its spaces. Strings are never moved or grown, so the font keeps its size and every offset
 * stays valid.
 */
#include "tests/support/fontfiles.h"

#include <QFile>
#include <QtEndian>

namespace brq::test {

namespace {

// Font integers are big-endian; callers check the offsets before reading.
quint16 U16(const QByteArray& d, qsizetype at) { return qFromBigEndian<quint16>(d.constData() + at); }
quint32 U32(const QByteArray& d, qsizetype at) { return qFromBigEndian<quint32>(d.constData() + at); }
void PutU16(QByteArray& d, qsizetype at, quint16 v) { qToBigEndian<quint16>(v, d.data() + at); }

// The bytes of a name record's string: UTF-16 (big-endian) for the Unicode
// and Windows platforms, one byte a character for the Macintosh one.
QByteArray Encoded(const QString& text, quint16 platform) {
  // Platform 1 takes one byte per character; the others take UTF-16 high byte first, so 'A'
  // (0x0041) becomes 00 41.
  if (platform == 1) return text.toLatin1();
  QByteArray out;
  for (const QChar c : text) {
    out.append(char(c.unicode() >> 8));
    out.append(char(c.unicode() & 0xFF));
  }
  return out;
}

}  // namespace

bool WriteRenamedFont(const QString& source, const QString& family, const QString& target, QString& error) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) {
    error = source + QStringLiteral(": cannot be read");
    return false;
  }
  QByteArray font = in.readAll();
  if (font.size() < 12) {
    error = source + QStringLiteral(": not a TrueType font");
    return false;
  }
  // The table directory: the 'name' table's place.
  const quint16 tables = U16(font, 4);
  qsizetype name = -1;
  for (quint16 i = 0; i < tables; ++i) {
    // Directory entries are 16 bytes each and start after the 12-byte header: the tag is at +0 and
    // the offset at +8. The third entry (i=2) lies at 44, with its offset at 52. If 'name' appears
    // more than once, the last one wins.
    const qsizetype entry = 12 + 16 * qsizetype(i);
    if (entry + 16 > font.size()) break;
    if (font.mid(entry, 4) == "name") name = U32(font, entry + 8);
  }
  // The 6-byte header holds the record count at +2 and the string storage offset at +4.
  if (name < 0 || name + 6 > font.size()) {
    error = source + QStringLiteral(": no name table");
    return false;
  }
  const quint16 count = U16(font, name + 2);
  const qsizetype strings = name + U16(font, name + 4);
  QString postScript = family;
  postScript.remove(QLatin1Char(' '));
  int renamed = 0;
  for (quint16 i = 0; i < count; ++i) {
    // Name records are 12 bytes each: platform at +0, name id at +6, length at +8, and string
    // offset from storage at +10.
    const qsizetype record = name + 6 + 12 * qsizetype(i);
    if (record + 12 > font.size()) break;
    const quint16 platform = U16(font, record);
    const quint16 id = U16(font, record + 6);
    QString text;
    switch (id) {
      case 1: case 3: case 4: case 16: case 21: text = family; break;  // family, unique, full, typographic
      case 6: text = postScript; break;
      default: continue;
    }
    const QByteArray bytes = Encoded(text, platform);
    const quint16 room = U16(font, record + 8);
    const qsizetype at = strings + U16(font, record + 10);
    // A shorter name overwrites the start of the old string, and its length field is cut to the
    // new size. With room 20 and 10 new bytes, bytes 10 to 19 stay but are no longer read.
    if (bytes.size() > room || at + room > font.size()) {
      error = source + QStringLiteral(": no room for the name ") + text;
      return false;
    }
    font.replace(at, bytes.size(), bytes);
    PutU16(font, record + 8, quint16(bytes.size()));
    ++renamed;
  }
  if (renamed == 0) {
    error = source + QStringLiteral(": no family name found");
    return false;
  }
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly) || out.write(font) != font.size()) {
    error = target + QStringLiteral(": cannot be written");
    return false;
  }
  return true;
}

}  // namespace brq::test
