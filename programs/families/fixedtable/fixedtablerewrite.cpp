/*
 * Rewrites one fixed table through a single WriteAllOrNothing call. DeleteTypeRecords walks the
 * register by key and removes every record under the table code, then WriteFixedTable inserts the
 * settings' entries one by one. The success message follows only when the whole call reports
 * result 0.
 */
#include "programs/families/fixedtable/fixedtablerewrite.h"

#include "engine/engine.h"
#include "sub/globals.h"
#include "sub/linkarea.h"
#include "sub/messages.h"
#include "sub/records.h"
#include "sub/states.h"

namespace brq {

namespace {

// Deletes every record whose key begins with the table code. False when a
// read or delete failed (reported).
bool DeleteTypeRecords(const QString& tableCode, qint16 channel) {
  // Padded to 4 so that the first greater-than read starts after the bare table code; "BK", for
  // example, becomes "BK  ".
  QString key = tableCode.leftJustified(4, QLatin1Char(' '));
  for (;;) {
    qint16 step = 1;
    ReadNextRecord(key, channel, kReadGreater, step);
    if (step != 0) {
      // The end of the file ends the walk; any other failure stops the rewrite.
      return CallFrame.Status == BtrStatus::EndOfFile || CallFrame.Status == BtrStatus::KeyNotFound;
    }
    // Each read returns the next key above the last one, so the first key outside the table code
    // ends the walk. Each deleted key becomes the starting point of the next read.
    const QString found = CallFrame.Key.left(4);
    if (!found.startsWith(tableCode)) return true;
    step = 1;
    DeleteRecord(found, channel, 1, step);
    if (step != 0) return false;
    key = found;
  }
}

bool WriteFixedTable(const FixedTableSettings& table, qint16 channel, const QString& percent) {
  for (const FixedEntry& entry : table.entries) {
    const QString key = FixedEntryKey(table, entry);
    ClearRegisterRecord();
    CurrentRegister.Kod = key;
    // Only entry "5" of a table with the percent field carries the value; percent "12.50" gives D1
    // "  12.50".
    if (table.percentField && entry.code == QLatin1String("5")) CurrentRegister.D1 = QStringLiteral("  ") + percent;
    CurrentRegister.Text = entry.text;
    CurrentRegister.Signatur = UserSign;
    CurrentRegister.Datum = TodayYmd;
    PackRegisterRecord();
    qint16 step = 1;
    WriteRecord(key, channel, kInsert, 1, step);
    if (step != 0) return false;
  }
  return true;
}

}  // namespace

QString FixedEntryKey(const FixedTableSettings& table, const FixedEntry& entry) {
  return (table.tableCode + entry.code).leftJustified(4, QLatin1Char(' '), true);
}

void RewriteFixedTable(const FixedTableSettings& table, qint16 channel, const QString& percent, qint16& result) {
  RefreshDateTime();
  // The && runs the inserts only after every delete has passed. A false from either half is the
  // failure the transaction acts on.
  WriteAllOrNothing(
      channel,
      [&] { return DeleteTypeRecords(table.tableCode, channel) && WriteFixedTable(table, channel, percent); },
      result);
  if (result == 0) ShowMessage(table.successMessage, KindInformation);
}

}  // namespace brq
