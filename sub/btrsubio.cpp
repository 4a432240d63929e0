// The record entry points of the windows (module BTRSUBIO): read, read next,
// write, delete and unlock, each a checked call of the dispatcher with a
// simple result.
#include "sub/messages.h"
#include "sub/readahead.h"
#include "sub/records.h"
#include "sub/states.h"
#include "sub/vbstr.h"

namespace brq {

QString FunctionWord;

namespace {

TransactionWatcher transactionWatcher = nullptr;

// A write done inside a transaction is shown to the watcher.
void Watch(const QString& key, qint16 channel, qint16 result) {
  if (!transactionWatcher || result != 0 || channel < kFirstChannel || channel > kLastChannel) return;
  if (ChannelTable[channel].InTransaction == 1) transactionWatcher(key);
}

// The pass of events (paced: see YieldToUiPaced) comes before the call frame
// is filled: an event it lets through
// may make a record call of its own, and this request must not go out with
// that call's key or channel. While another request is under way the call is
// refused (the dispatcher's report) without touching the call frame: false,
// result 1.
bool PrepareCallFrame(const QString& key, qint16 channel, qint16 messageFlag, qint16& result) {
  YieldToUiPaced();
  if (RecordCallInProgress != 0) {
    QString refusedKey = key;
    qint16 status = 0;
    ExecuteRecordOperation(refusedKey, status, channel, messageFlag);
    result = 1;
    return false;
  }
  CallFrame.Key = key;
  CallFrame.Channel = channel;
  CallFrame.MessageFlag = messageFlag;
  CallFrame.Status = 0;
  CallFrame.LockPrompt = 0;
  return true;
}

void CallRecordOperation(qint16& result) {
  ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, CallFrame.Channel, CallFrame.MessageFlag);
  result = CallFrame.Status == 0 ? 0 : 1;
}

void ReportBadParameter(const QString& word, qint16 channel, qint16 typeValue, qint16 codeValue, qint16& result) {
  ShowErrorReport(QStringLiteral("Modulen BTRSUBIO för DATABASANROP får FELAKTIG parameter!") + ParagraphBreak +
                  QStringLiteral("Funktion: ") + word + DotSeparator + QStringLiteral("Kanal:") + StrNum(channel) +
                  DotSeparator + QStringLiteral("Typen:") + StrNum(typeValue) + DotSeparator +
                  QStringLiteral("Koden:") + StrNum(codeValue));
  result = 1;
}

// A failed update or delete of a record opened for change gives its lock
// back, so the record does not stay locked for other programs. The call
// frame keeps what the failed request left in it.
void ReleaseAfterFailure(qint16 channel) {
  if (channel < kFirstChannel || channel > kLastChannel) return;
  const ChannelEntry& c = ChannelTable[channel];
  if (c.IsOpen != 1 || RecordCallInProgress != 0) return;
  const CallFrameFields saved = CallFrame;
  CallFrame.Key = QString();
  CallFrame.Status = 0;
  ExecuteRecordOperation(CallFrame.Key, CallFrame.Status, channel, 0);
  CallFrame = saved;
}

}  // namespace

void ReadRecord(const QString& key, qint16 channel, qint16 lockMode, qint16 messageFlag, qint16& result) {
  FunctionWord = QStringLiteral("LÄSER");
  if (lockMode < 0 || lockMode > 2 || messageFlag < 0 || messageFlag > 1) {
    ReportBadParameter(FunctionWord, channel, lockMode, messageFlag, result);
    return;
  }
  if (AbortFlag == 1) {
    result = 1;
    return;
  }
  if (!PrepareCallFrame(key, channel, messageFlag, result)) return;
  CallFrame.LockPrompt = lockMode == 2 ? 1 : 0;
  CallFrame.Status = lockMode == 0 ? 5 : -5;
  CallRecordOperation(result);
  if (result == 1 && DialogAnswer == 1) result = 2;
  CallFrame.LockPrompt = 0;
}

namespace {

// The read ahead that serves the engine call of the request under way: set
// once the call frame is filled, so that a record call of an event let
// through before never reaches it (and one during the request is refused).
class AheadOfRequest {
 public:
  explicit AheadOfRequest(ReadAhead* ahead) { RecordWork.Ahead = ahead; }
  ~AheadOfRequest() { RecordWork.Ahead = nullptr; }
  AheadOfRequest(const AheadOfRequest&) = delete;
  AheadOfRequest& operator=(const AheadOfRequest&) = delete;
};

void ReadNext(const QString& key, qint16 channel, qint16 direction, ReadAhead* ahead, qint16& result) {
  FunctionWord = QStringLiteral("NÄSTA");
  if (direction < 1 || direction > 2) {
    ReportBadParameter(FunctionWord, channel, direction, 0, result);
    return;
  }
  if (AbortFlag == 1) {
    result = 1;
    return;
  }
  if (!PrepareCallFrame(key, channel, 0, result)) return;
  CallFrame.Status = direction == 1 ? 8 : 10;
  const AheadOfRequest request(ahead);
  CallRecordOperation(result);
}

}  // namespace

void ReadNextRecord(const QString& key, qint16 channel, qint16 direction, qint16& result) {
  ReadNext(key, channel, direction, nullptr, result);
}

void ReadNextRecordAhead(ReadAhead& ahead, const QString& key, qint16 channel, const std::optional<QByteArray>& last,
                         qint16& result) {
  ahead.SetLastKey(last);
  ReadNext(key, channel, kReadGreater, &ahead, result);
}

void WriteRecord(const QString& key, qint16 channel, qint16 writeType, qint16 messageFlag, qint16& result) {
  FunctionWord = QStringLiteral("SKRIVER");
  if (writeType < 1 || writeType > 2 || messageFlag < 0 || messageFlag > 1) {
    ReportBadParameter(FunctionWord, channel, writeType, messageFlag, result);
    return;
  }
  if (AbortFlag == 1) {
    result = 1;
    return;
  }
  if (!PrepareCallFrame(key, channel, messageFlag, result)) return;
  CallFrame.Status = writeType == 1 ? 2 : 3;
  CallRecordOperation(result);
  if (result != 0 && writeType == 2) ReleaseAfterFailure(channel);
  Watch(key, channel, result);
}

void DeleteRecord(const QString& key, qint16 channel, qint16 messageFlag, qint16& result) {
  FunctionWord = QStringLiteral("TABORT");
  if (messageFlag < 0 || messageFlag > 1) {
    ReportBadParameter(FunctionWord, channel, 0, messageFlag, result);
    return;
  }
  if (AbortFlag == 1) {
    result = 1;
    return;
  }
  if (!PrepareCallFrame(key, channel, messageFlag, result)) return;
  CallFrame.Status = 4;
  CallRecordOperation(result);
  if (result != 0) ReleaseAfterFailure(channel);
  Watch(key, channel, result);
}

void SetTransactionWatcher(TransactionWatcher watcher) { transactionWatcher = watcher; }

void UnlockRecord(const QString& key, qint16 channel, qint16& result) {
  if (!PrepareCallFrame(key, channel, 0, result)) return;
  AbortFlag = 0;
  CallRecordOperation(result);
}

}  // namespace brq
