#pragma once
// The suite's system log SYS-LOGG.BTR as the menu uses it: a 42-character
// record whose key is its first 16 columns (the user sign first, duplicates
// allowed). The menu reads it and, at "ST&ÄNG", deletes the user's records;
// the suite's other programs write it.
#include <QString>

namespace brq {

struct SystemLogRecord {
  QString Signatur;  // 1-4
  QString Field2;    // 5-12
  QString Field3;    // 13-16
  QString Field4;    // 17-24
  QString Field5;    // 25-32
  QString Field6;    // 33-35
  QString Field7;    // 36-42
};
extern SystemLogRecord CurrentLog;

// The first record whose key is greater than `key`, unpacked. Result 0 read,
// 1 none (end of file, silent) or failed.
void ReadNextLogRecord(const QString& key, qint16 channel, qint16& result);
// Reads the record of `key` with a lock and deletes it. Result 0 deleted,
// 1 not (any status other than 0, the layer's own refusals included).
void DeleteLogRecord(const QString& key, qint16 channel, qint16& result);
// The record buffer into CurrentLog; the channel's LastReadKey is set.
void UnpackLogRecord();

// Deletes every record of `sign` in key order (each pass searches again from
// the sign followed by 12 blanks, that key itself included); stops at the
// first record of another user, at the end of the file or at the first failure.
void ClearUserLog(const QString& sign, qint16 channel);

}  // namespace brq
