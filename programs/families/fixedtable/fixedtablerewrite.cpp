#include "programs/families/fixedtable/fixedtablerewrite.h"

#include "engine/engine.h"
#include "sub/globals.h"
#include "sub/linkarea.h"
#include "sub/messages.h"
#include "sub/records.h"
#include "sub/states.h"

namespace brq {

namespace {

FixedTableRewriteProbe rewriteProbe = nullptr;

void Probe(const QString& key) {
  if (rewriteProbe) rewriteProbe(key);
}

// Deletes every record whose key begins with the table code. False when a
// read or delete failed (reported).
bool DeleteTypeRecords(const QString& tableCode, qint16 channel) {
  QString key = tableCode.leftJustified(4, QLatin1Char(' '));
  for (;;) {
    qint16 step = 1;
    ReadNextRecord(key, channel, kReadGreater, step);
    if (step != 0) {
      // The end of the file ends the walk; any other failure stops the rewrite.
      return CallFrame.Status == BtrStatus::EndOfFile || CallFrame.Status == BtrStatus::KeyNotFound;
    }
    const QString found = CallFrame.Key.left(4);
    if (!found.startsWith(tableCode)) return true;
    step = 1;
    DeleteRecord(found, channel, 1, step);
    if (step != 0) return false;
    Probe(found);
    key = found;
  }
}

bool WriteFixedTable(const FixedTableSettings& table, qint16 channel, const QString& percent) {
  for (const FixedEntry& entry : table.entries) {
    const QString key = FixedEntryKey(table, entry);
    ClearRegisterRecord();
    CurrentRegister.Kod = key;
    if (table.percentField && entry.code == QLatin1String("5")) CurrentRegister.D1 = QStringLiteral("  ") + percent;
    CurrentRegister.Text = entry.text;
    CurrentRegister.Signatur = UserSign;
    CurrentRegister.Datum = TodayYmd;
    PackRegisterRecord();
    qint16 step = 1;
    WriteRecord(key, channel, kInsert, 1, step);
    if (step != 0) return false;
    Probe(key);
  }
  return true;
}

}  // namespace

void SetFixedTableRewriteProbe(FixedTableRewriteProbe probe) { rewriteProbe = probe; }

QString FixedEntryKey(const FixedTableSettings& table, const FixedEntry& entry) {
  return (table.tableCode + entry.code).leftJustified(4, QLatin1Char(' '), true);
}

void RewriteFixedTable(const FixedTableSettings& table, qint16 channel, const QString& percent, qint16& result) {
  result = 1;
  RefreshDateTime();
  qint16 step = 1;
  BeginTransaction(channel, step);
  if (step != 0) return;
  if (!DeleteTypeRecords(table.tableCode, channel) || !WriteFixedTable(table, channel, percent)) {
    AbortTransaction(channel, step);
    return;
  }
  EndTransaction(channel, step);
  if (step != 0) return;
  result = 0;
  ShowMessage(table.successMessage, KindInformation);
}

}  // namespace brq
