#pragma once
// The user register's record SYS-SIGN.BTR (module SYS_SIGN), its flag
// normaliser (SYSTSIGN), the field changes of the menu's write (WRITSIGN) and
// the rights check (SIGNKOLL).
#include <QList>
#include <QString>

#include "sub/notice.h"

namespace brq {

inline constexpr int kSignRecordLength = 252;

// A field's columns: 1-based first column and width.
struct SignColumns {
  int column;
  int width;
};

// The fields the module reads or writes by name.
inline constexpr SignColumns kSignSignatur{1, 4};  // key 0
inline constexpr SignColumns kAllowSysPrograms{43, 1};
inline constexpr SignColumns kAllowBrqPrograms{44, 1};
inline constexpr SignColumns kAllowOtherSystems{45, 1};
inline constexpr SignColumns kMenuTextFlag{89, 1};
inline constexpr SignColumns kStartCode{117, 3};
inline constexpr SignColumns kHelpTextFlag{142, 1};
inline constexpr SignColumns kSignInDate{143, 8};
inline constexpr SignColumns kSignInTime{151, 4};
inline constexpr SignColumns kSignOffDate{155, 8};
inline constexpr SignColumns kSignOffTime{163, 4};
inline constexpr SignColumns kCompanyId{167, 3};
// System slot 1-10: its 3-letter code and its one-letter right.
constexpr SignColumns SystemCodeColumns(int slot) { return {46 + 3 * (slot - 1), 3}; }
constexpr SignColumns SystemRightColumns(int slot) { return {75 + slot, 1}; }

// The 62 fields of the record in column order; together they cover columns 1-252.
const QList<SignColumns>& SignRecordFields();

class SignRecord {
 public:
  SignRecord();  // every column blank
  QString Field(SignColumns f) const;
  // The text filled with blanks, or cut, to the field's width.
  void SetField(SignColumns f, const QString& text);
  const QString& columns() const { return columns_; }  // all 252
  bool operator==(const SignRecord&) const = default;

 private:
  QString columns_;
};

// The 62 fields from columns 1-252 of the record buffer (a shorter buffer gives
// blanks for the columns it lacks). The caller sets the channel's LastReadKey.
void UnpackSignRecord(const QString& buffer, SignRecord& record);
// The 62 fields, each at its full width, over columns 1-252; the rest of the
// buffer is untouched (a shorter buffer is first filled with blanks to 252).
void PackSignRecord(const SignRecord& record, QString& buffer);
void ClearSignRecord(SignRecord& record);

// In memory only: columns 195, 199, 200, 201-203, 213-216 and 129-133 hold
// "J" or "N" (anything else becomes "N"); HelpTextFlag and MenuTextFlag hold
// "J" or "N" (anything else becomes "J"); column 200 "N" blanks columns
// 121-128 and sets 129 and 130 to "N". The three Allow flags are left as stored.
void NormaliseSignFlags(SignRecord& record);

// WriteSignRecord's kind: "I" (sign-in stamp), "U" (sign-off stamp) or "J"/"N"
// (new help flag, with menuFlag as the new MenuTextFlag). Another kind gives
// the error to show (kind 3), and nothing is to be read or written.
Notice CheckSignWriteKind(const QString& kind, const QString& menuFlag, const QString& userSign);
// The change a write makes to the record just read with a lock: the stamp of
// kind "I" or "U" (todayYmd, hhmm = NowHour followed by NowMinute), or the two
// flags of kind "J"/"N".
void ApplySignWrite(SignRecord& record, const QString& kind, const QString& menuFlag, const QString& todayYmd,
                    const QString& hhmm);

struct [[nodiscard]] RightsDecision {
  qint16 result = 0;  // 0 allowed, 1 refused
  Notice notice;      // the refusal, kind 2
};

// May the user of this record run programName (its system: the first three
// characters) for functionCode? Allowed by AllowOtherSystems "J" for a system
// other than BRQ and SYS, AllowSysPrograms "J" for SYS, AllowBrqPrograms "J"
// for BRQ, or a slot of the system whose right is "A", the function code, or
// "I" for the function code "U". Comparisons are exact.
RightsDecision CheckProgramRights(const SignRecord& record, const QString& programName, const QString& userSign,
                                  const QString& functionCode);

}  // namespace brq
