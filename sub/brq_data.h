#pragma once
// The business-register record of BRQ-DATA.BTR (module BRQ_DATA), its
// normaliser (BRQTDATA) and the registry of table codes.
#include <QList>
#include <QString>

#include "sub/fixedtext.h"
#include "sub/notice.h"

namespace brq {

// Columns 1-51; a longer record keeps its further columns as they stand.
inline constexpr int kRegisterRecordLength = 51;

struct RegisterRecord {
  FixedText<4> Kod;        // 1-4   key: TableCode followed by EntryCode
  FixedText<7> D1;         // 5-11
  FixedText<3> D2;         // 12-14
  FixedText<2> D3;         // 15-16
  FixedText<20> Text;      // 17-36 upper case
  FixedText<1> K1;         // 37
  FixedText<2> K2;         // 38-39
  FixedText<4> Signatur;   // 40-43 user sign of the last writer
  FixedText<8> Datum;      // 44-51 YYYYMMDD of the last write
  bool operator==(const RegisterRecord&) const = default;
};

// The nine fields from columns 1-51 of the record buffer (a shorter buffer
// gives blanks for the columns it lacks). The caller sets the channel's
// LastReadKey from the buffer itself.
void UnpackRegisterRecord(const QString& buffer, RegisterRecord& record);
// The nine fields over columns 1-51; the rest of the buffer is untouched (a
// shorter buffer is first filled with blanks to 51).
void PackRegisterRecord(const RegisterRecord& record, QString& buffer);
// Every field blanks of its width.
void ClearRegisterRecord(RegisterRecord& record);
// Brings Text, K1, K2, Signatur and Datum into range before a record is
// rewritten by the print and query programs: Text upper case with every
// character below " " or above "Ö" blanked; K1 outside "0".."9" becomes "0";
// K2 outside "00".."99" becomes "00" (not in the VK records, whose K2 holds
// the country code); Signatur outside "AAAA".."ÖÖÖÖ" becomes "VENK"; Datum
// below "20000101" becomes todayYmd.
void NormalizeRegisterRecord(RegisterRecord& record, const QString& todayYmd);

// The read-by-code routines' own parts (module READBRQS); the record calls
// are the caller's.
// ReadRegisterCode's warning (kind 2) for a key prefix & code that is not
// there; blanks in code and prefix are shown as middle dots.
Notice MissingRegisterCodeNotice(const QString& prefix, const QString& code);
// ReadNextRegisterCode after a successful get-greater: when returnedKey still
// begins with prefix, code becomes its last Len(code) characters and the answer
// is true; otherwise nothing changes and the answer is false (no further entry).
bool TakeNextRegisterCode(const QString& returnedKey, const QString& prefix, QString& code);

// How a table's entries are coded after the table code.
enum class EntryKind {
  CountryCode,      // VK: two letters ("00" the base-currency record)
  CodeDigit,        // MVS, BAK, AMK, LPK, HLT: one digit
  LanguageAndCode,  // language digit (LanguageCode 0-9), then code digit
  FixedEntry,       // "*" title, then one digit or letter
  UnitCode,         // EK: two characters, two middle dots = no unit
  FormCode,         // BK: "**" title, then two letters
  SystemEntry,      // a system prefix of PREFIXEN.DAT: one letter A-Z, Å, Ä, Ö or digit; "0" the run number
};

struct RegisterTable {
  QString tableCode;   // two or three characters
  QString program;     // the program that keeps it
  EntryKind entry;
  QString titleEntry;  // entry code of the title record ("" none); language-coded: the code after the language digit
};

// Every table code of BRQ-DATA.BTR but the system prefixes (which come from
// PREFIXEN.DAT), in the order of the registry.
const QList<RegisterTable>& RegisterTables();
const RegisterTable* FindRegisterTable(const QString& tableCode);
// The first table a program keeps (BRQV0400 keeps BV, then EB); nullptr for a
// program that keeps none.
const RegisterTable* FindProgramTable(const QString& program);

// The table code of a key: its first two characters when they are a two-letter
// table code, otherwise its first three.
QString TableCode(const QString& kod);
// The rest of the key after its table code.
QString EntryCode(const QString& kod);
// The language digit 0-9 of a key of a language-coded table, -1 for other keys.
qint16 LanguageCode(const QString& kod);
// The 4-character key of an entry.
QString RegisterKey(const QString& tableCode, const QString& entryCode);
// A system prefix whose keys would overlap another register: equal to a
// three-letter table code, or beginning with a two-letter one.
bool OverlapsRegisterTable(const QString& systemPrefix);

}  // namespace brq
