#pragma once
// "&OK" of a fixed-table program: the table is rewritten whole in the
// business register, every record of its table code deleted (also codes the
// program does not hold) and its entries inserted in order, each stamped with
// the signed-on user and today's date. All in one transaction on the
// channel (WriteAllOrNothing; its watcher sees every record deleted or
// inserted): a failure (reported by the record layer) leaves the old table
// as it was.
#include <QString>

#include "programs/families/fixedtable/fixedtablesettings.h"

namespace brq {

// `percent` (5 characters, "99.99" right-aligned) goes into D1 of entry 5
// after two blanks when the table has the percent field. Result 0 done (the
// success message shown), 1 nothing changed (the failure already reported).
void RewriteFixedTable(const FixedTableSettings& table, qint16 channel, const QString& percent, qint16& result);

// The record key of an entry: table code and entry code, 4 characters.
QString FixedEntryKey(const FixedTableSettings& table, const FixedEntry& entry);

}  // namespace brq
