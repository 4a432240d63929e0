#include "programs/families/menu/systemlog.h"

#include "sub/globals.h"
#include "sub/records.h"

namespace brq {

SystemLogRecord CurrentLog;

namespace {
const QString kLogFile = QStringLiteral("SYS-LOGG.BTR");
}  // namespace

void ReadNextLogRecord(const QString& key, qint16 channel, qint16& result) {
  CheckChannelFile(channel, kLogFile);
  CallFrame.Key = key;
  CallFrame.Status = 8;
  CallFrame.Channel = channel;
  CallFrame.MessageFlag = 0;
  ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, channel, 0);
  if (CallFrame.Status == 0) {
    UnpackLogRecord();
    result = 0;
  } else {
    result = 1;
  }
}

void DeleteLogRecord(const QString& key, qint16 channel, qint16& result) {
  CheckChannelFile(channel, kLogFile);
  CallFrame.Key = key;
  CallFrame.Status = -5;
  CallFrame.Channel = channel;
  CallFrame.MessageFlag = 0;
  ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, channel, 0);
  if (CallFrame.Status == 0) {
    CallFrame.Key = key;
    CallFrame.Status = 4;
    CallFrame.MessageFlag = 1;
    ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, channel, 1);
  }
  // A refusal of the layer itself (a negative status) is a failure too: the
  // clearing must not go round again on a record it could not delete.
  result = CallFrame.Status == 0 ? 0 : 1;
}

void UnpackLogRecord() {
  const qint16 channel = CallFrame.Channel;
  if (channel >= kFirstChannel && channel <= kLastChannel)
    ChannelTable[size_t(channel)].LastReadKey = RecordBuffer.left(ChannelTable[size_t(channel)].KeyLength);
  CurrentLog.Signatur = FixedColumns(RecordBuffer, 1, 4);
  CurrentLog.Field2 = FixedColumns(RecordBuffer, 5, 8);
  CurrentLog.Field3 = FixedColumns(RecordBuffer, 13, 4);
  CurrentLog.Field4 = FixedColumns(RecordBuffer, 17, 8);
  CurrentLog.Field5 = FixedColumns(RecordBuffer, 25, 8);
  CurrentLog.Field6 = FixedColumns(RecordBuffer, 33, 3);
  CurrentLog.Field7 = FixedColumns(RecordBuffer, 36, 7);
}

void ClearUserLog(const QString& userSign, qint16 channel) {
  const QString sign = FixText(userSign, 4);
  for (;;) {
    const QString search = sign + QString(12, QLatin1Char(' '));
    qint16 result = 0;
    // A record whose key is the sign and blanks alone is the user's too:
    // looked for first, since the search asks for greater keys.
    CheckChannelFile(channel, kLogFile);
    CallFrame.Key = search;
    CallFrame.Status = 5;
    CallFrame.Channel = channel;
    CallFrame.MessageFlag = 0;
    ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, channel, 0);
    if (CallFrame.Status == 0)
      UnpackLogRecord();
    else if (CallFrame.Status == 4 || CallFrame.Status == 9)
      ReadNextLogRecord(search, channel, result);
    else
      return;  // refused or failed (reported by the layer)
    if (result == 1) return;
    const QString found = CallFrame.Key;
    if (found.left(4) != sign) return;  // the first record of another user
    DeleteLogRecord(found, channel, result);
    if (result == 1) return;
  }
}

}  // namespace brq
