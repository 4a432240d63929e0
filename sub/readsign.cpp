// The program's copy of the signed-on user's record: reading it (module
// READSIGN), the record-buffer forms of the SYS_SIGN routines, and the rights
// check as the windows call it (the decision itself is in signkoll.cpp).
#include "sub/linkarea.h"
#include "sub/records.h"
#include "sub/states.h"

namespace brq {

SignRecord CurrentSign;

void UnpackSignRecord() {
  const qint16 channel = CallFrame.Channel;
  if (channel >= kFirstChannel && channel <= kLastChannel)
    ChannelTable[channel].LastReadKey = RecordBuffer.left(ChannelTable[channel].KeyLength);
  UnpackSignRecord(RecordBuffer, CurrentSign);
}

void PackSignRecord() { PackSignRecord(CurrentSign, RecordBuffer); }

void ClearSignRecord() { ClearSignRecord(CurrentSign); }

void NormaliseSignFlags() { NormaliseSignFlags(CurrentSign); }

void ReadSignRecord(qint16 channel, qint16& result) {
  CheckChannelFile(channel, QStringLiteral("SYS-SIGN.BTR"));
  CallFrame.Key = UserSign;
  CallFrame.Channel = channel;
  CallFrame.Status = 5;
  ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, channel, 1);
  if (CallFrame.Status == 0) {
    UnpackSignRecord();
    result = 0;
  } else if (RecordCallInProgress != 0) {
    // Refused: another request is under way; the user's record stays as read.
    result = 1;
    return;
  } else {
    ClearSignRecord();
    result = 1;
  }
  NormaliseSignFlags();
}

void CheckProgramRights(const QString& functionCode, qint16& result) {
  const RightsDecision decision = CheckProgramRights(CurrentSign, ProgramName, UserSign, functionCode);
  (void)Show(decision.notice);
  result = decision.result;
}

}  // namespace brq
