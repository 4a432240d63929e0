#pragma once
// The document and web-order texts of BRQ-TEXT.BTR (modules BRQ_TEXT and
// BRQBTEXT): the 252-character text record, the case rules of the heading
// groups, and the load and save of one page of nine heading groups.
//
// A page is the set of up to nine records of one page code, one per heading
// group "1".."9"; each holds ten 24-character texts, one per language code.
// The page window keeps the rows in its text boxes; this layer moves them
// between the boxes' texts and the file on channel 2.
#include <QString>
#include <array>
#include <optional>

#include "sub/fixedtext.h"

namespace brq {

inline constexpr int kTextRecordLength = 252;
inline constexpr int kTextGroups = 9;
inline constexpr int kTextRows = 10;      // one per language code 0..9
inline constexpr int kTextWidth = 24;     // every stored text
inline constexpr qint16 kTextChannel = 2;

struct TextRecord {
  FixedText<2> PageCode;                     // 1-2   "00".."11", "F0".."F5"
  FixedText<1> GroupNo;                      // 3     "1".."9"
  std::array<FixedText<kTextWidth>, kTextRows> Text;  // 4-243, language i at 4 + 24 i
  FixedText<1> Reserved;                     // 244   kept as read
  FixedText<8> ChangedDate;                  // 245-252 YYYYMMDD of the last save
  bool operator==(const TextRecord&) const = default;
};

// The fields from columns 1-252 of a record (a shorter buffer gives blanks
// for the columns it lacks).
void UnpackTextRecord(const QString& buffer, TextRecord& record);
// The fields over exactly columns 1-252; the rest of the buffer is untouched
// (a shorter buffer is first filled with blanks to 252).
void PackTextRecord(const TextRecord& record, QString& buffer);
void ClearTextRecord(TextRecord& record);

// The layer's own record, on RecordBuffer; the unpack sets the LastReadKey of
// the channel of the last record call.
extern TextRecord CurrentText;
void UnpackTextRecord();
void PackTextRecord();
void ClearTextRecord();

// The case rule of a heading group, applied to a whole text one character at
// a time in Windows-1252 (a character without a one-character counterpart
// stays; the length never changes).
enum class CaseRule {
  Capitalised,  // first character upper, every other lower: "KÖPARE AB" -> "Köpare ab"
  Upper,        // every character upper: "fortsätt" -> "FORTSÄTT"
  FirstUpper,   // first character upper, the rest as typed: "kund AB" -> "Kund AB"
};
QString ApplyCaseRule(const QString& text, CaseRule rule);

// Per group (index 0 = group 1) and row (= language code) a text of the page.
using TextPageRows = std::array<std::array<QString, kTextRows>, kTextGroups>;
// Per group and row: the new text of a row the user edited, none for a row
// that is written back exactly as the record holds it.
using TextPageEdits = std::array<std::array<std::optional<QString>, kTextRows>, kTextGroups>;

// Reads the records of pageCode from channel 2: for every record of group g
// found, rows[g - 1][i] becomes the first maxLen[g - 1] characters of its
// Text(i) (cut, not trimmed), all ten rows. Groups without a record leave
// their rows as they were. count = the records of the page read (a record
// whose group is not "1".."9" counts and fills nothing). A failed read ends
// the load after the layer's report; what was read stays.
void LoadTextPage(const QString& pageCode, const std::array<int, kTextGroups>& maxLen, TextPageRows& rows,
                  qint16& count);

// Writes the nine records of pageCode, all or nothing, in one engine
// transaction on channel 2: each group's record is read with its lock (a
// missing one is inserted), every edited row takes its new text padded to 24,
// every other row keeps the 24 characters the record holds, ChangedDate
// becomes today (the clock read just before). A record locked by another
// program, a failed read or write, or a failed end of the transaction undoes
// the whole save after the layer's message: result 1, the file as before.
// result 0 after all nine, with the success message of the page.
void SaveTextPage(const QString& pageCode, const TextPageEdits& edits, qint16& result);

// The success message of a save in programName (BRQT0211 and BRQT0305, the
// last pages, point back; every other page points on).
QString TextPageSavedMessage(const QString& pageCode, const QString& programName);

}  // namespace brq
