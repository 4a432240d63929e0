/*
 * Stores the fixed-column user record as a 252-character string that starts blank, and describes
 * its fields as pairs of a 1-based column and a width. UnpackSignRecord and PackSignRecord copy
 * each field, in table order, between a record buffer and a SignRecord.
 */
#include "sub/sys_sign.h"

#include "sub/fixedtext.h"

namespace brq {

const QList<SignColumns>& SignRecordFields() {
  static const QList<SignColumns> fields = [] {
    QList<SignColumns> f = {{1, 4}, {5, 30}, {35, 8}, kAllowSysPrograms, kAllowBrqPrograms, kAllowOtherSystems};
    // Code slot 1 is {46,3} and slot 10 is {73,3}; right slots 1 to 10 are columns 76 to 85.
    for (int slot = 1; slot <= 10; ++slot) f << SystemCodeColumns(slot);
    for (int slot = 1; slot <= 10; ++slot) f << SystemRightColumns(slot);
    f << SignColumns{86, 3} << kMenuTextFlag << SignColumns{90, 26} << SignColumns{116, 1} << kStartCode
      << SignColumns{120, 1} << SignColumns{121, 8};
    for (int c = 129; c <= 133; ++c) f << SignColumns{c, 1};
    f << SignColumns{134, 5} << SignColumns{139, 3} << kHelpTextFlag << kSignInDate << kSignInTime << kSignOffDate
      << kSignOffTime << kCompanyId << SignColumns{170, 25} << SignColumns{195, 1} << SignColumns{196, 3}
      << SignColumns{199, 1} << SignColumns{200, 1};
    for (int c = 201; c <= 203; ++c) f << SignColumns{c, 1};
    f << SignColumns{204, 9};
    for (int c = 213; c <= 216; ++c) f << SignColumns{c, 1};
    f << SignColumns{217, 24} << SignColumns{241, 4} << SignColumns{245, 8};
    return f;
  }();
  return fields;
}

SignRecord::SignRecord() : columns_(kSignRecordLength, QLatin1Char(' ')) {}

// The column is 1-based, so kStartCode {117,3} reads string indices 116 to 118.
QString SignRecord::Field(SignColumns f) const { return columns_.mid(f.column - 1, f.width); }

void SignRecord::SetField(SignColumns f, const QString& text) {
  columns_.replace(f.column - 1, f.width, FitToWidth(text, f.width));
}

void UnpackSignRecord(const QString& buffer, SignRecord& record) {
  // Past the end of a short buffer, mid gives a short or empty text, which SetField fills with
  // blanks.
  for (const SignColumns& f : SignRecordFields()) record.SetField(f, buffer.mid(f.column - 1, f.width));
}

void PackSignRecord(const SignRecord& record, QString& buffer) {
  // Padding comes first so that every replace lands inside the buffer.
  if (buffer.size() < kSignRecordLength) buffer += QString(kSignRecordLength - buffer.size(), QLatin1Char(' '));
  for (const SignColumns& f : SignRecordFields()) buffer.replace(f.column - 1, f.width, record.Field(f));
}

void ClearSignRecord(SignRecord& record) { record = SignRecord(); }

}  // namespace brq
