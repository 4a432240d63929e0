/*
 * Maps the 51-column register record to its nine fields and back, and holds the table registry.
 * VisitFields gives each field together with its start column, so unpacking and packing share one
 * layout. TableCode, EntryCode and LanguageCode split a key by looking its prefix up in
 * RegisterTables. Every lookup scans the registry in order and returns the first match.
 */
#include "sub/brq_data.h"

namespace brq {

namespace {

// Each field with its column (0-based), in the order of the layout.
template <typename Record, typename F>
void VisitFields(Record& r, F&& f) {
  // Each start is the previous start plus that field's width. For example, Text starts at 16 with
  // width 20, so K1 starts at 36.
  f(r.Kod, 0);
  f(r.D1, 4);
  f(r.D2, 11);
  f(r.D3, 14);
  f(r.Text, 16);
  f(r.K1, 36);
  f(r.K2, 37);
  f(r.Signatur, 39);
  f(r.Datum, 43);
}

}  // namespace

void UnpackRegisterRecord(const QString& buffer, RegisterRecord& record) {
  // QString::mid gives a shorter or empty piece for columns a short buffer lacks.
  VisitFields(record, [&](auto& field, int start) { field = buffer.mid(start, field.kWidth); });
}

void PackRegisterRecord(const RegisterRecord& record, QString& buffer) {
  // Padding comes first so that every replace below lands on existing columns. A 40-character
  // buffer gets 11 blanks.
  if (buffer.size() < kRegisterRecordLength)
    buffer += QString(kRegisterRecordLength - buffer.size(), QLatin1Char(' '));
  VisitFields(record, [&](const auto& field, int start) { buffer.replace(start, field.kWidth, field.str()); });
}

void ClearRegisterRecord(RegisterRecord& record) { record = RegisterRecord(); }

const QList<RegisterTable>& RegisterTables() {
  // Built once on first call. Order matters, because FindProgramTable returns the first match:
  // BRQV0400 gives BV and BRQV0800 gives G1.
  static const QList<RegisterTable> tables = {
      {"VK", "BRQV0100", EntryKind::CountryCode, ""},
      {"MVS", "BRQV0200", EntryKind::CodeDigit, "0"},
      {"RK", "BRQV0300", EntryKind::LanguageAndCode, "0"},
      {"BV", "BRQV0400", EntryKind::LanguageAndCode, "0"},
      {"EB", "BRQV0400", EntryKind::LanguageAndCode, "0"},
      {"LV", "BRQV0500", EntryKind::LanguageAndCode, "0"},
      {"LS", "BRQV0600", EntryKind::LanguageAndCode, "0"},
      {"PTK", "BRQV0700", EntryKind::FixedEntry, "*"},
      {"FTK", "BRQV0701", EntryKind::FixedEntry, "*"},
      {"G1", "BRQV0800", EntryKind::LanguageAndCode, "0"},
      {"G2", "BRQV0800", EntryKind::LanguageAndCode, "0"},
      {"EK", "BRQV0900", EntryKind::UnitCode, ""},
      {"OTK", "BRQV1000", EntryKind::FixedEntry, "*"},
      {"ATK", "BRQV1100", EntryKind::FixedEntry, "*"},
      {"IST", "BRQI0100", EntryKind::FixedEntry, "*"},
      {"ISS", "BRQI0200", EntryKind::FixedEntry, "*"},
      {"ICT", "BRQI0300", EntryKind::FixedEntry, "*"},
      {"KTK", "BRQS0100", EntryKind::FixedEntry, "*"},
      {"PT", "BRQS0200", EntryKind::LanguageAndCode, "0"},
      {"PE", "BRQS0300", EntryKind::LanguageAndCode, "0"},
      {"BE", "BRQS0400", EntryKind::LanguageAndCode, "0"},
      {"BAK", "BRQS0500", EntryKind::CodeDigit, ""},
      {"AMK", "BRQS0600", EntryKind::CodeDigit, ""},
      {"LPK", "BRQS0700", EntryKind::CodeDigit, ""},
      {"BK", "BRQB0100", EntryKind::FormCode, "**"},
      {"HLT", "BRQL0100", EntryKind::CodeDigit, ""},
  };
  return tables;
}

namespace {

const RegisterTable* FindTable(QStringView tableCode) {
  for (const RegisterTable& t : RegisterTables())
    if (t.tableCode == tableCode) return &t;
  return nullptr;
}

}  // namespace

const RegisterTable* FindRegisterTable(const QString& tableCode) { return FindTable(tableCode); }

const RegisterTable* FindProgramTable(const QString& program) {
  for (const RegisterTable& t : RegisterTables())
    if (t.program == program) return &t;
  return nullptr;
}

QString TableCode(const QString& kod) {
  // PTK before PT: a language-coded key holds a digit in its third column.
  // Looked up on views: the normaliser asks for the table code of every record.
  const QStringView k(kod);
  // Traces: "PTK1" finds "PTK" and gives "PTK". "PT01" does not find "PT0" but finds "PT", so it
  // gives "PT". "XY12" finds neither and gives "XY1".
  return FindTable(k.left(3)) || !FindTable(k.left(2)) ? kod.left(3) : kod.left(2);
}

// Example: "PT01" has table code "PT", so the entry code is "01".
QString EntryCode(const QString& kod) { return kod.mid(TableCode(kod).size()); }

qint16 LanguageCode(const QString& kod) {
  const RegisterTable* t = FindRegisterTable(TableCode(kod));
  if (!t || t->entry != EntryKind::LanguageAndCode) return -1;
  const QString entry = EntryCode(kod);
  // The language digit is the entry's first character. "PT31" gives 3; a key whose table is not
  // language-coded, such as one of "VK", gives -1.
  if (entry.isEmpty() || entry[0] < QLatin1Char('0') || entry[0] > QLatin1Char('9')) return -1;
  return static_cast<qint16>(entry[0].unicode() - '0');
}

QString RegisterKey(const QString& tableCode, const QString& entryCode) {
  // The table and entry codes joined are fitted to the 4-character Kod width.
  return FitToWidth(tableCode + entryCode, 4);
}

bool OverlapsRegisterTable(const QString& systemPrefix) {
  for (const RegisterTable& t : RegisterTables()) {
    // Three-letter codes must match whole, while two-letter codes match as a prefix. "PTK" matches
    // the PTK table, and "PTX" overlaps through "PT".
    if (t.tableCode.size() == 3 ? systemPrefix == t.tableCode : systemPrefix.startsWith(t.tableCode)) return true;
  }
  return false;
}

}  // namespace brq
