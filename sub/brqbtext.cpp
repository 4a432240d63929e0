// The text record of BRQ-TEXT.BTR and the load and save of a page (modules
// BRQ_TEXT and BRQBTEXT).
#include "sub/brqbtext.h"

#include "platform/qcp1252.h"
#include "sub/autoload.h"
#include "sub/messages.h"
#include "sub/records.h"
#include "sub/states.h"

namespace brq {

// The record that the parameterless unpack, pack and clear work on. It holds whatever record was
// unpacked last, and it is shared by the page load and the page save.
TextRecord CurrentText;

namespace {

const QString& TextFileName() {
  static const QString name = QStringLiteral("BRQ-TEXT.BTR");
  return name;
}

// Text(i) starts at column 4 + 24 i. For example, Text(9) covers columns 220-243, which leaves 244
// for Reserved and 245-252 for the date.
constexpr int kTextColumn = 4;      // Text(0) starts here
constexpr int kReservedColumn = 244;
constexpr int kDateColumn = 245;

// Columns are 1-based. mid returns fewer characters, or none, when the buffer ends before column +
// width - 1, and the result is passed through FitToWidth with the same width.
QString Columns(const QString& buffer, int column, int width) {
  return FitToWidth(buffer.mid(column - 1, width), width);
}

// Exactly field.size() characters are replaced, so the buffer keeps its length as long as the
// field ends inside it.
void Put(QString& buffer, int column, const QString& field) { buffer.replace(column - 1, field.size(), field); }

}  // namespace

void UnpackTextRecord(const QString& buffer, TextRecord& record) {
  record.PageCode = Columns(buffer, 1, 2);
  record.GroupNo = Columns(buffer, 3, 1);
  for (int i = 0; i < kTextRows; ++i)
    record.Text[size_t(i)] = Columns(buffer, kTextColumn + kTextWidth * i, kTextWidth);
  record.Reserved = Columns(buffer, kReservedColumn, 1);
  record.ChangedDate = Columns(buffer, kDateColumn, 8);
}

void PackTextRecord(const TextRecord& record, QString& buffer) {
  // Padding first keeps every Put below inside the buffer; a longer buffer keeps its characters
  // past column 252.
  if (buffer.size() < kTextRecordLength) buffer = buffer.leftJustified(kTextRecordLength, QLatin1Char(' '));
  Put(buffer, 1, record.PageCode);
  Put(buffer, 3, record.GroupNo);
  for (int i = 0; i < kTextRows; ++i) Put(buffer, kTextColumn + kTextWidth * i, record.Text[size_t(i)]);
  Put(buffer, kReservedColumn, record.Reserved);
  Put(buffer, kDateColumn, record.ChangedDate);
}

void ClearTextRecord(TextRecord& record) { record = TextRecord{}; }

// The channel check guards the table index: for a channel outside the range only CurrentText is
// filled. LastReadKey takes the channel's KeyLength leading characters of RecordBuffer.
void UnpackTextRecord() {
  const qint16 channel = CallFrame.Channel;
  if (channel >= kFirstChannel && channel <= kLastChannel)
    ChannelTable[channel].LastReadKey = RecordBuffer.left(ChannelTable[channel].KeyLength);
  UnpackTextRecord(RecordBuffer, CurrentText);
}

void PackTextRecord() { PackTextRecord(CurrentText, RecordBuffer); }

void ClearTextRecord() { ClearTextRecord(CurrentText); }

// An empty text is returned unchanged, as is any rule value the switch does not list. For "aBC",
// Capitalised gives "Abc" and FirstUpper gives "ABC".
QString ApplyCaseRule(const QString& text, CaseRule rule) {
  if (text.isEmpty()) return text;
  switch (rule) {
    case CaseRule::Upper:
      return Cp1252Upper(text);
    case CaseRule::Capitalised:
      return Cp1252Upper(text.left(1)) + Cp1252Lower(text.mid(1));
    case CaseRule::FirstUpper:
      return Cp1252Upper(text.left(1)) + text.mid(1);
  }
  return text;
}

void LoadTextPage(const QString& pageCode, const std::array<int, kTextGroups>& maxLen, TextPageRows& rows,
                  qint16& count) {
  CheckChannelFile(kTextChannel, TextFileName());
  MarkCaptionBusy();
  count = 0;
  // The search starts from the page code plus a blank, and each later round goes on from the key
  // just found.
  QString key = pageCode + QLatin1Char(' ');
  for (;;) {
    qint16 result = 1;
    ReadNextRecord(key, kTextChannel, 1, result);
    if (result != 0) break;
    const QString found = CallFrame.Key;
    // The first key of another page code ends the load, as does a non-zero result from the read.
    if (found.left(2) != pageCode) break;
    UnpackTextRecord();
    // A key shorter than three characters gives a blank group, so the record is counted but fills
    // no rows.
    const QChar group = found.size() >= 3 ? found.at(2) : QChar(' ');
    if (group >= QLatin1Char('1') && group <= QLatin1Char('9')) {
      // The group digit becomes a zero-based index, e.g. '3' gives 2.
      const int g = group.unicode() - '1';
      for (int i = 0; i < kTextRows; ++i)
        rows[size_t(g)][size_t(i)] = CurrentText.Text[size_t(i)].str().left(maxLen[size_t(g)]);
    }
    ++count;
    key = found;
  }
  RestoreCaption();
}

QString TextPageSavedMessage(const QString& pageCode, const QString& programName) {
  const QString name = programName.trimmed();
  const bool lastPage = name == QLatin1String("BRQT0211") || name == QLatin1String("BRQT0305");
  return QStringLiteral("Samtliga RUBRIKER för SID-nummer '") + pageCode + QStringLiteral("' uppdaterade!") +
         ParagraphBreak +
         (lastPage ? QStringLiteral("Tryck ÅTER för ÅTERANROP av FÖRSTA texterna!")
                   : QStringLiteral("Tryck NÄSTA för REGISTRERING av FLER texter!"));
}

void SaveTextPage(const QString& pageCode, const TextPageEdits& edits, qint16& result) {
  CheckChannelFile(kTextChannel, TextFileName());
  MarkCaptionBusy();
  // The stamp is the date of the save, also after midnight.
  RefreshDateTime();
  WriteAllOrNothing(
      kTextChannel,
      [&] {
        for (int g = 0; g < kTextGroups; ++g) {
          // The key is the page code plus the group digit, e.g. "00" with g = 0 gives "001".
          const QString key = pageCode + QChar(u'1' + g);
          qint16 step = 1;
          ReadRecord(key, kTextChannel, 1, 0, step);
          qint16 mode = 2;
          if (step == 0) {
            UnpackTextRecord();
          } else if (CallFrame.Status == 4 && ChannelTable[kTextChannel].InTransaction == 1) {
            ClearTextRecord();
            mode = 1;
          } else {
            // Locked by another program (the transaction is already undone
            // and the lock message shown) or a failed read (reported).
            return false;
          }
          for (int i = 0; i < kTextRows; ++i) {
            const std::optional<QString>& edit = edits[size_t(g)][size_t(i)];
            // A row without an edit keeps the text unpacked from the record, or the cleared text
            // for a new one.
            if (edit) CurrentText.Text[size_t(i)] = *edit;
          }
          CurrentText.ChangedDate = TodayYmd;
          PackTextRecord();
          step = 1;
          WriteRecord(key, kTextChannel, mode, 1, step);
          // Any false from the body gives a non-zero result, so the success message at the end
          // appears only for result 0.
          if (step != 0) return false;
        }
        return true;
      },
      result);
  if (result == 0) ShowMessage(TextPageSavedMessage(pageCode, ProgramName), KindInformation);
  RestoreCaption();
}

}  // namespace brq
