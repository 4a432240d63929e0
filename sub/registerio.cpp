// The program's current business-register record and the record calls of the
// read-by-code routines (module READBRQS; its pure parts are in readbrqs.cpp).
#include "platform/qcp1252.h"
#include "sub/autoload.h"
#include "sub/messages.h"
#include "sub/records.h"
#include "sub/registerwalk.h"
#include "sub/spartblt.h"
#include "sub/states.h"

namespace brq {

RegisterRecord CurrentRegister;

namespace {

const QString& RegisterFileName() {
  static const QString name = QStringLiteral("BRQ-DATA.BTR");
  return name;
}

}  // namespace

void UnpackRegisterRecord() {
  const qint16 channel = CallFrame.Channel;
  if (channel >= kFirstChannel && channel <= kLastChannel)
    ChannelTable[channel].LastReadKey = RecordBuffer.left(ChannelTable[channel].KeyLength);
  UnpackRegisterRecord(RecordBuffer, CurrentRegister);
}

void PackRegisterRecord() { PackRegisterRecord(CurrentRegister, RecordBuffer); }

void ClearRegisterRecord() { ClearRegisterRecord(CurrentRegister); }

void NormalizeRegisterRecord() {
  // A date that is to be replaced takes today's date as it is now.
  if (CurrentRegister.Datum.str() < QLatin1String("20000101")) RefreshDateTime();
  NormalizeRegisterRecord(CurrentRegister, TodayYmd);
}

bool NextRegisterWalkRecord(RegisterWalk& walk, qint16& result) {
  bool haveRecord = false;
  if (walk.fromKey) {
    walk.fromKey = false;
    ReadRecord(walk.key, walk.channel, kNoLock, kQuiet, result);
    haveRecord = result == 0;
  }
  for (;;) {
    if (!haveRecord) {
      ReadNextRecordAhead(walk.ahead, walk.key, walk.channel, walk.to, result);
      if (result > 0) return false;
      if (walk.to && ToCp1252(CallFrame.Key) > *walk.to) return false;
    }
    haveRecord = false;
    walk.key = CallFrame.Key;
    UnpackRegisterRecord();
    RegisterRecord read = CurrentRegister;
    NormalizeRegisterRecord();
    if (CurrentRegister == read) return true;
    walk.lockAsked = true;
    ReadRecord(walk.key, walk.channel, kLock, kQuiet, result);
    if (result != 0) {
      if (result == 1 && CallFrame.Status == 4 && AbortFlag == 0) continue;
      return false;
    }
    // The record as it is under the lock decides the rewrite.
    UnpackRegisterRecord();
    read = CurrentRegister;
    NormalizeRegisterRecord();
    if (CurrentRegister == read) {
      EndRegisterWalk(walk);
      return true;
    }
    PackRegisterRecord();
    WriteRecord(walk.key, walk.channel, kUpdate, kWarnMissing, result);
    if (result != 0) return false;
    walk.lockAsked = false;  // the update gave the lock back
    UnpackRegisterRecord();
    return true;
  }
}

void EndRegisterWalk(RegisterWalk& walk) {
  if (!walk.lockAsked || RecordCallInProgress != 0) return;
  const CallFrameFields saved = CallFrame;
  QString key;
  qint16 status = 0;
  ExecuteRecordOperation(key, status, walk.channel, 0);
  CallFrame = saved;
  walk.lockAsked = false;
}

QString RunningNumber(qint32 count, bool& overflowShown) {
  QString number = QString::number(count);
  if (number.size() > 3 && overflowShown) return number;
  const Notice overflow = PadBeforeBlanks(number, 3);
  if (!overflow.isEmpty()) {
    overflowShown = true;
    (void)Show(overflow);
  }
  return number;
}

void ReadRegisterCode(qint16 channel, const QString& prefix, const QString& code, qint16& result) {
  CheckChannelFile(channel, RegisterFileName());
  // The suppression yields: the call frame is filled after it, so that a call
  // made by an event it lets through cannot change the key asked for.
  TakeSuppressEvents();
  CallFrame.Key = prefix + code;
  CallFrame.Channel = channel;
  CallFrame.Status = 5;
  ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, channel, 0);
  if (CallFrame.Status == 0) {
    UnpackRegisterRecord();
    result = 0;
  } else if (RecordCallInProgress != 0) {
    // Refused: another request is under way, and the current record may be
    // the one it works on.
    result = 1;
  } else {
    (void)Show(MissingRegisterCodeNotice(prefix, code));
    ClearRegisterRecord();
    result = 1;
  }
  ReleaseSuppressEvents();
}

void ReadNextRegisterCode(qint16 channel, const QString& prefix, QString& code, qint16& result) {
  CheckChannelFile(channel, RegisterFileName());
  CallFrame.Key = prefix + code;
  CallFrame.Channel = channel;
  CallFrame.Status = 8;
  ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, channel, 0);
  if (CallFrame.Status == 0 && TakeNextRegisterCode(CallFrame.Key, prefix, code)) {
    UnpackRegisterRecord();
    result = 0;
  } else {
    result = 1;
  }
}

}  // namespace brq
