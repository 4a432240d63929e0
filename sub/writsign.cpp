// The menu's write of the user's record (module WRITSIGN): the sign-in or
// sign-off stamp, or the help and menu-text flags.
#include "sub/autoload.h"
#include "sub/linkarea.h"
#include "sub/records.h"
#include "sub/states.h"

namespace brq {

void WriteSignRecord(qint16 channel, const QString& kind, const QString& menuFlag, qint16& result) {
  CheckChannelFile(channel, QStringLiteral("SYS-SIGN.BTR"));
  if (kind == QLatin1String("I") || kind == QLatin1String("U")) {
    RefreshDateTime();
  } else {
    const Notice refused = CheckSignWriteKind(kind, menuFlag, UserSign);
    if (!refused.isEmpty()) {
      (void)Show(refused);
      result = 1;
      return;
    }
    HelpTextFlag = kind;
  }
  CallFrame.Key = UserSign;
  CallFrame.Channel = channel;
  CallFrame.Status = -5;
  ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, channel, 1);
  if (CallFrame.Status != 0) {
    result = 1;
    return;
  }
  UnpackSignRecord();
  ApplySignWrite(CurrentSign, kind, menuFlag, TodayYmd, NowHour + NowMinute);
  PackSignRecord();
  CallFrame.Key = UserSign;
  CallFrame.Status = 3;
  ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, channel, 1);
  if (CallFrame.Status == 0) {
    result = 0;
    UnpackSignRecord();
    YieldToUi();
  } else {
    result = 1;
    // The record stays as it is in the file: give its lock back.
    const qint16 failed = CallFrame.Status;
    CallFrame.Status = 0;
    ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, channel, 0);
    CallFrame.Status = failed;
  }
}

}  // namespace brq
