#pragma once
// Windows-1252 for Qt strings. The system's strings are QString in memory;
// records, keys and text files hold Windows-1252 bytes. One QChar is one byte.
#include <QByteArray>
#include <QString>

namespace brq {

QString FromCp1252(QByteArrayView bytes);
// The same into `out`, which has room for bytes.size() characters.
void FromCp1252(QByteArrayView bytes, QChar* out);
// Characters Windows-1252 cannot hold become '?' (and *ok is set false).
QByteArray ToCp1252(const QString& text, bool* ok = nullptr);
QByteArray ToCp1252(QStringView text, bool* ok = nullptr);
bool IsCp1252(QChar c);
// Upper case one character at a time: keeps the character when its upper
// case is not one Windows-1252 character (so "ß" stays, widths never move).
QChar Cp1252Upper(QChar c);
QString Cp1252Upper(const QString& text);
// The lower-case twin, on the same terms.
QChar Cp1252Lower(QChar c);
QString Cp1252Lower(const QString& text);

}  // namespace brq
