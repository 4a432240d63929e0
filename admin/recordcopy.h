#pragma once
// The records of a record file read in order, a file copied, and two files
// compared, each file local or on the record server: its records pulled one
// at a time as they come, never all held in memory, on a connection or a
// handle of their own. The source of a copy or a comparison is taken as it
// stands (TakeSource): a local one held from the programs (holders.h) and
// neither one damaged. For brqadmin's commands (export, copy, copy-all,
// remove-copied) and the tests. Each returns true, or false with a one-line
// reason in `error`.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "admin/holders.h"
#include "admin/recordfile.h"

namespace brq {

// Every record of `path` (of the home in force, engine.h) in the order given
// (RecordOrder).
bool ForEachRecord(const std::string& path, const std::function<void(std::string_view record)>& visit,
                   std::string& error, RecordOrder order = RecordOrder::Key);
// Whether `file` may be the source of a copy or a comparison, as it stands:
// a local one that no program has open, kept from them while `held` lives;
// and either one as verify checks it: a file verify finds damaged is
// refused with what verify finds.
bool TakeSource(const RecordFileRef& file, LocalFileHeld& held, std::string& error);
// A new file `to` (it must not exist) with the description and the records
// of `from` (taken as TakeSource takes it), in the order they were
// inserted, checked against `from` record for record afterwards as
// CompareRecordFiles compares; all or nothing: on the server `to` is made,
// filled and checked in one transaction (no workstation sees it before it
// is whole), on the disk under a name of its own where no program looks,
// and put in place whole once checked (NewRecordFile: a program that opens
// `to` meanwhile finds no file, 12); on any failure, an interruption too
// (SIGINT, SIGTERM, while the admin tool notes them: Interruptions), only
// what is under that name of its own goes again. The records are read one at a time as they are copied,
// never all held in memory. A copy
// to the server creates as CreateRecordFile does (`change` likewise); from
// a file of the server, the database is brought to this version's form
// first, in a transaction of its own, which stays made (and is told in
// `change`) whether or not the copy then succeeds.
bool CopyRecordFile(const RecordFileRef& from, const RecordFileRef& to, std::size_t& copied, std::string& error,
                    ServerChange* change = nullptr);
// How a record file compares with another: the same shape (record length,
// key length, duplicates) and records, another shape, or other records.
enum class Likeness { Same, OtherShape, OtherRecords };
// Compares `a` with `b`: their shapes, then their records in key order,
// record for record and byte for byte, both files read at once one record
// at a time as it comes, never held in memory (as a copy is checked).
// `records`: how many `a` holds, when they are the Same.
bool CompareRecordFiles(const RecordFileRef& a, const RecordFileRef& b, Likeness& likeness, std::uint64_t& records,
                        std::string& error);

}  // namespace brq
