// The record-operation dispatcher (module BTRWRARD): every read, step,
// insert, update, delete and unlock of every program passes here. It checks
// the channel and the key, prepares the record buffer, calls the engine,
// turns the status into the system's messages, repeats a request that met a
// record locked by another program for as long as the user waits, and keeps
// the channel's last key. Also the channel-file check and the transactions.
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "platform/qcp1252.h"
#include "sub/messages.h"
#include "sub/progload.h"
#include "sub/records.h"
#include "sub/states.h"
#include "sub/vbstr.h"

namespace brq {

namespace {

QString RequestedKey;  // the filled key of the current attempt
QString RecordHead;    // first KeyLength characters of the buffer (update tests)

// RecordCallInProgress (states.h) is 1 while a request is under way.
struct UnderWay {
  UnderWay() { RecordCallInProgress = 1; }
  ~UnderWay() { RecordCallInProgress = 0; }
};

enum class Outcome { Done, Success, Conflict };

// RecordBuffer as a buffer of blanks, copied in place: every step of a walk
// starts from one.
void BlankRecordBuffer() {
  static const QString blanks(kRecordBufferSize, QLatin1Char(' '));
  RecordBuffer.resize(kRecordBufferSize);
  std::memcpy(RecordBuffer.data(), blanks.constData(), sizeof(QChar) * kRecordBufferSize);
}

QString Dotted(QString text) { return text.replace(QLatin1Char(' '), kMiddleDotChar); }

QString FileOf(qint16 channel) { return ChannelTable[channel].FileName; }

QString DatabaseParagraph(qint16 channel) { return QStringLiteral("Databas ") + FileOf(channel); }

void ShowKeyWarning(const QString& text, qint16 channel) {
  ShowMessage(text + ParagraphBreak + QStringLiteral("Nyckel: ") + Dotted(RequestedKey) + ParagraphBreak +
                  DatabaseParagraph(channel),
              KindWarning);
}

void ReportKeyNotFound(const QString& what, qint16 channel) {
  ShowKeyWarning(QStringLiteral("Angiven ") + what + QStringLiteral("-nyckel SAKNAS som DATABAS-nyckel!"), channel);
}

void ReportDuplicateKey(const QString& what, qint16 channel) {
  ShowKeyWarning(QStringLiteral("Angiven ") + what + QStringLiteral("-nyckel FINNS redan SKAPAD som DATABAS-nyckel!"),
                 channel);
}

void ReportBufferMismatch(const QString& recordHead, qint16 channel) {
  const ChannelEntry& c = ChannelTable[channel];
  ShowErrorReport(QStringLiteral("Nyckel '") + Dotted(RecordWork.PaddedKey) + QStringLiteral("' ger BUFFERT-fel!") +
                  ParagraphBreak + QStringLiteral("Buffert: ") + Dotted(c.LastReadKey) + ParagraphBreak +
                  QStringLiteral("Record: ") + Dotted(c.LastKey) + ParagraphBreak + QStringLiteral("Nyckel: ") +
                  Dotted(recordHead) + ParagraphBreak + DatabaseParagraph(channel));
}

void ReportStatusError(const QString& word, const QString& callerKey, qint16 status, qint16 channel) {
  if (status == -1 || status == BtrStatus::EndOfFile) return;
  // The user gave the wait for the server up to leave: nothing to tell.
  if (status == BtrStatus::ServerGone && LeaveAskedInWait) return;
  ShowErrorReport(QStringLiteral("Nyckel '") + callerKey + QStringLiteral("' gav STATUS-fel:") + StrNum(status) +
                  ParagraphBreak + DatabaseParagraph(channel) + DotSeparator + QStringLiteral("Kanal:") +
                  StrNum(channel) + ParagraphBreak + QStringLiteral("Funktion: ") + word + DotSeparator +
                  QStringLiteral("Kod:") + StrNum(RecordWork.Operation));
}

void FailureMessage(const QString& reason, qint16 channel) {
  ShowErrorReport(QStringLiteral("Nyckel '") + Dotted(RequestedKey) + QStringLiteral("' kan EJ utföra ") +
                  RecordWork.OperationWord + reason + ParagraphBreak + DatabaseParagraph(channel));
}

bool IsLockConflict(qint16 status) { return status == BtrStatus::RecordLocked || status == BtrStatus::FileLocked; }

// One engine call with the work area; the status into the caller's field too.
// The status is taken from the work area: the engine call yields, and a call
// refused meanwhile may have written into the call frame.
void Call(qint16& status) {
  CallEngine(RecordWork.LockFlag, RecordWork.Operation);
  status = RecordWork.EngineStatus;
}

// The transaction's own engine call (19, 20, 21) on the channel.
qint16 TransactionCall(qint16 channel, qint16 operation, const QString& word) {
  const ChannelEntry& c = ChannelTable[channel];
  RecordWork.Channel = channel;
  RecordWork.PositionBlock = c.PositionBlock;
  RecordWork.KeyLength = c.KeyLength;
  RecordWork.DataLength = c.RecordLength;
  RecordWork.PaddedKey = QString(c.KeyLength, QLatin1Char(' '));
  RecordWork.OperationWord = word;
  RecordWork.LockFlag = 0;
  RecordWork.Operation = operation;
  qint16 status = 0;
  Call(status);
  return status;
}

// Statuses after a read (5), a step (8, 10, 24) or a write (2, 3).
enum class Kind { Read, Step, Write };

Outcome AfterCall(Kind kind, qint16& status, qint16 channel, qint16 messageFlag, const QString& callerKey) {
  const QString& word = RecordWork.OperationWord;
  if (status == BtrStatus::Success) return Outcome::Success;
  if (IsLockConflict(status)) return Outcome::Conflict;
  switch (kind) {
    case Kind::Read:
      if (status == BtrStatus::KeyNotFound) {
        if (messageFlag == 1) ReportKeyNotFound(QStringLiteral("DATA"), channel);
        return Outcome::Success;
      }
      if (status == BtrStatus::Deadlock) {
        FailureMessage(QStringLiteral(" p.g.a TOTAL låsning!"), channel);
        return Outcome::Done;
      }
      break;
    case Kind::Step:
      if (status == BtrStatus::Deadlock) {
        FailureMessage(QStringLiteral(" p.g.a TOTAL låsning!"), channel);
        return Outcome::Done;
      }
      break;
    case Kind::Write:
      if (status == BtrStatus::DuplicateKey && RecordWork.Operation == 2) {
        if (messageFlag == 1) ReportDuplicateKey(QStringLiteral("DATA"), channel);
        return Outcome::Done;
      }
      if (status == BtrStatus::DiskFull) {
        FailureMessage(QStringLiteral(" p.g.a UTRYMME saknas!"), channel);
        return Outcome::Done;
      }
      if (status == BtrStatus::Conflict) {
        FailureMessage(QStringLiteral(" p.g.a RECORD-konflikt!"), channel);
        return Outcome::Done;
      }
      break;
  }
  ReportStatusError(word, callerKey, status, channel);
  return Outcome::Done;
}

// The update tests; false when the update is refused (status -1).
bool UpdateAllowed(qint16& status, qint16 channel) {
  const ChannelEntry& c = ChannelTable[channel];
  if (c.LastReadKey.trimmed().isEmpty()) {
    ShowErrorReport(QStringLiteral("För ") + RecordWork.OperationWord +
                    QStringLiteral(" är LÄSNING av DATABAS-posten EJ utförd!") + ParagraphBreak +
                    DatabaseParagraph(channel));
    status = -1;
    return false;
  }
  RecordHead = RecordBuffer.left(c.KeyLength);
  const QString& padded = RecordWork.PaddedKey;
  if (c.LastReadKey == padded && RecordHead == padded && c.LastKey == padded) {
    if (c.LockHeld == 0) {
      const QString record = RecordBuffer;
      ShowMessage(QStringLiteral("Nyckel '") + Dotted(RecordHead) + QStringLiteral("' har EJ en LÅSNING utförts!") +
                      ParagraphBreak + DatabaseParagraph(channel),
                  KindWarning);
      // What ran while the box was open must not change the record written.
      RecordBuffer = record;
    }
    return true;
  }
  ReportBufferMismatch(RecordHead, channel);
  status = -1;
  return false;
}

// One attempt of the request (steps 9 to 12).
Outcome Attempt(qint16& status, qint16 channel, qint16 messageFlag, const QString& callerKey) {
  ChannelEntry& c = ChannelTable[channel];
  switch (RecordWork.Operation) {
    case 0:
      // The engine keeps a record's lock through later plain reads, which set
      // LockHeld back to 0: the unlock always asks the engine (harmless when
      // nothing is locked), so no lock outlives the record's change.
      RecordWork.OperationWord = QStringLiteral("LÅSUPP");
      RecordWork.Operation = BtrOp::Unlock;
      RecordWork.LockFlag = 0;
      Call(status);
      return Outcome::Done;
    case 2:
      RecordWork.OperationWord = QStringLiteral("NYSKRIV");
      RecordWork.PaddedKey = QString(c.KeyLength, QLatin1Char(' '));
      Call(status);
      return AfterCall(Kind::Write, status, channel, messageFlag, callerKey);
    case 3:
      RecordWork.OperationWord = QStringLiteral("ÅTERSKRIV");
      if (!UpdateAllowed(status, channel)) return Outcome::Done;
      Call(status);
      return AfterCall(Kind::Write, status, channel, messageFlag, callerKey);
    case 4: {
      RecordWork.OperationWord = QStringLiteral("ÅTERLÄS");
      RecordWork.LockFlag = 1;
      RecordWork.Operation = BtrOp::GetEqual;
      Call(status);
      if (IsLockConflict(status)) return Outcome::Conflict;
      if (status == BtrStatus::KeyNotFound) {
        if (messageFlag == 1) ReportKeyNotFound(QStringLiteral("DATA"), channel);
        return Outcome::Done;
      }
      if (status == BtrStatus::Deadlock) {
        FailureMessage(QStringLiteral(" p.g.a TOTAL låsning!"), channel);
        return Outcome::Done;
      }
      if (status != BtrStatus::Success) {
        ReportStatusError(RecordWork.OperationWord, callerKey, status, channel);
        return Outcome::Done;
      }
      RecordWork.OperationWord = QStringLiteral("TABORT");
      RecordWork.LockFlag = 0;
      RecordWork.Operation = BtrOp::Delete;
      Call(status);
      if (status == BtrStatus::Success) return Outcome::Done;
      if (IsLockConflict(status)) return Outcome::Conflict;
      if (status == BtrStatus::Conflict)
        FailureMessage(QStringLiteral(" p.g.a RECORD-konflikt!"), channel);
      else
        ReportStatusError(RecordWork.OperationWord, callerKey, status, channel);
      return Outcome::Done;
    }
    case 5:
      RecordWork.OperationWord = QStringLiteral("LIKA");
      Call(status);
      return AfterCall(Kind::Read, status, channel, messageFlag, callerKey);
    case 8:
    case 10:
    case 24:
      if (RecordWork.Operation == 8) RecordWork.OperationWord = QStringLiteral("STÖRRE");
      if (RecordWork.Operation == 10) RecordWork.OperationWord = QStringLiteral("MINDRE");
      Call(status);
      return AfterCall(Kind::Step, status, channel, messageFlag, callerKey);
    default:
      ShowErrorReport(QStringLiteral("Koden") + StrNum(RecordWork.Operation) +
                      QStringLiteral(" är EJ tillåtet BTRWRARD-anrop!"));
      status = -1;
      return Outcome::Done;
  }
}

// Refuses a request on a channel outside 1..55 or not open; true when refused.
bool RefuseChannel(qint16& status, qint16 channel) {
  if (channel < kFirstChannel || channel > kLastChannel) {
    ReportWrongChannel(channel, QStringLiteral("DATABAS"));
    status = -1;
    return true;
  }
  if (ChannelTable[channel].IsOpen != 1) {
    ShowErrorReport(QStringLiteral("För KANALEN har EJ någon ÖPPNING utförts!") + ParagraphBreak +
                    QStringLiteral("Kanal:") + StrNum(channel));
    status = -1;
    return true;
  }
  return false;
}

// A record call made while another is under way (a click let through by a
// yield) must not overwrite the shared buffer.
bool RefuseSecondCall(qint16& status, qint16 channel) {
  if (RecordCallInProgress == 0) return false;
  ShowErrorReport(QStringLiteral("För DATABASEN pågår redan ett ANROP!") + ParagraphBreak + QStringLiteral("Kanal:") +
                  StrNum(channel));
  status = -1;
  return true;
}

void ExecuteRecordOperationOnce(QString& key, qint16& status, qint16 channel, qint16 messageFlag,
                                qint16 lockPrompt) {
  RecordWork.OperationWord = QStringLiteral("INITIERA");
  RecordHead.clear();
  const qint16 code = status;
  RecordWork.LockFlag = code < 0 ? 1 : 0;
  RecordWork.Operation = static_cast<qint16>(std::abs(code));
  RecordWork.Channel = channel;
  DialogAnswer = 0;
  if (RefuseChannel(status, channel)) return;
  ChannelEntry& c = ChannelTable[channel];
  RecordWork.KeyLength = c.KeyLength;
  RecordWork.DataLength = c.RecordLength;
  if (key.size() > c.KeyLength) {
    ShowErrorReport(QStringLiteral("Nyckel '") + Dotted(key) + QStringLiteral("' har FEL längd!") + ParagraphBreak +
                    DatabaseParagraph(channel) + ParagraphBreak + QStringLiteral("Längd:") + StrNum(c.KeyLength) +
                    DotSeparator + QStringLiteral("Läser:") + StrNum(key.size()) + DotSeparator +
                    QStringLiteral("Kanal:") + StrNum(channel));
    status = -1;
    return;
  }
  // The caller's own request: repeated unchanged after a lock conflict.
  const QString callerKey = key;
  const QString paddedKey = key.leftJustified(c.KeyLength, QLatin1Char(' '));
  const qint16 operation = RecordWork.Operation;
  const qint16 lockFlag = RecordWork.LockFlag;
  // A read or step starts from a blank buffer; only the other requests send
  // the caller's record.
  const QString callerRecord = operation >= 5 ? QString() : RecordBuffer.left(c.RecordLength);

  while (true) {
    RecordWork.PositionBlock = c.PositionBlock;
    RecordWork.Operation = operation;
    RecordWork.LockFlag = lockFlag;
    RecordWork.PaddedKey = paddedKey;
    RecordWork.OperationWord = QStringLiteral("KONTROLL");
    RequestedKey = paddedKey;
    if (operation >= 5) {
      BlankRecordBuffer();
    } else if (operation == 2) {
      RecordBuffer = (paddedKey + callerRecord.mid(c.KeyLength)).leftJustified(kRecordBufferSize, QLatin1Char(' '));
    } else {
      RecordBuffer = callerRecord.leftJustified(kRecordBufferSize, QLatin1Char(' '));
    }

    const Outcome outcome = Attempt(status, channel, messageFlag, callerKey);
    if (outcome == Outcome::Done) return;
    if (outcome == Outcome::Conflict) {
      const QString text = QStringLiteral("Nyckel '") + QString(RequestedKey).remove(QLatin1Char(' ')) +
                           QStringLiteral("' är LÅST av ANNAT program!") + ParagraphBreak +
                           DatabaseParagraph(channel);
      if (c.InTransaction == 1) {
        // Nobody waits for a person while a transaction is open.
        const qint16 conflict = status;
        TransactionCall(channel, 21, QStringLiteral("ÅNGRA"));
        c.InTransaction = 0;
        status = conflict;
        CallFrame.Status = conflict;
        ShowMessage(text, KindError);
        return;
      }
      ShowMessage(text, static_cast<qint16>(KindError + lockPrompt));
      if (DialogAnswer != 1) continue;  // ST&ÄNG: the same request again
    }
    // Success (also an abandoned conflict and a get equal that found nothing).
    c.LastKey = RecordWork.PaddedKey;
    key = RecordWork.PaddedKey;
    return;
  }
}

}  // namespace

void ExecuteRecordOperation(QString& key, qint16& status, qint16 channel, qint16 messageFlag) {
  if (RefuseSecondCall(status, channel)) {
    YieldToUi();
    return;
  }
  // The request is under way up to and including its last yield, and works on
  // its own copies of what the caller passed (usually the call frame's own
  // fields): a call refused during one of its yields cannot change them.
  UnderWay underWay;
  const CallFrameFields frame = CallFrame;
  QString ownKey = key;
  qint16 ownStatus = status;
  ExecuteRecordOperationOnce(ownKey, ownStatus, channel, messageFlag, frame.LockPrompt);
  YieldToUiPaced();
  CallFrame.FileName = frame.FileName;
  CallFrame.Key = frame.Key;
  CallFrame.Channel = frame.Channel;
  CallFrame.LockPrompt = frame.LockPrompt;
  CallFrame.MessageFlag = frame.MessageFlag;
  key = ownKey;
  status = ownStatus;
}

void ReportWrongChannel(qint16 channel, const QString& name) {
  ShowErrorReport(QStringLiteral("Kanal:") + StrNum(channel) + QStringLiteral(" är FEL för ") + name +
                  QStringLiteral("-registret!"));
}

void CheckChannelFile(qint16 channel, const QString& expectedName) {
  if (channel >= kFirstChannel && channel <= kLastChannel &&
      Cp1252Upper(ChannelTable[channel].FileName).contains(expectedName)) {
    AbortFlag = 0;
    return;
  }
  ReportWrongChannel(channel, expectedName);
  StopProgram();
}

namespace {

void Transaction(qint16 channel, qint16 operation, const QString& word, qint16& result) {
  result = 1;
  qint16 status = 0;
  if (RefuseSecondCall(status, channel)) return;
  UnderWay underWay;
  if (RefuseChannel(status, channel)) return;
  ChannelEntry& c = ChannelTable[channel];
  if (operation == BtrOp::AbortTransaction && c.InTransaction == 0) {
    // Nothing to undo: the transaction has ended, or a lock met inside it has
    // already aborted it (and said so).
    result = 0;
    YieldToUi();
    return;
  }
  status = TransactionCall(channel, operation, word);
  if (status == BtrStatus::Success) {
    c.InTransaction = operation == BtrOp::BeginTransaction ? 1 : 0;
    result = 0;
  } else {
    // An End the engine refused, or any Abort, leaves no transaction open: the
    // engine has rolled it back and dropped its locks, so a later Abort has
    // nothing to undo. (An End that never reached the engine, -3, leaves it open.)
    if (operation == BtrOp::AbortTransaction || (operation == BtrOp::EndTransaction && status > 0)) {
      c.InTransaction = 0;
      c.LockHeld = 0;
    }
    ReportStatusError(word, QString(), status, channel);
  }
  YieldToUi();
}

}  // namespace

void BeginTransaction(qint16 channel, qint16& result) {
  Transaction(channel, 19, QStringLiteral("STARTA"), result);
}
void EndTransaction(qint16 channel, qint16& result) {
  Transaction(channel, 20, QStringLiteral("SLUTFÖR"), result);
}
void AbortTransaction(qint16 channel, qint16& result) {
  Transaction(channel, 21, QStringLiteral("ÅNGRA"), result);
}

void WriteAllOrNothing(qint16 channel, const std::function<bool()>& writes, qint16& result) {
  result = 1;
  qint16 step = 1;
  BeginTransaction(channel, step);
  if (step != 0) return;
  if (!writes()) {
    // Harmless when a lock met inside has already undone it.
    AbortTransaction(channel, step);
    return;
  }
  EndTransaction(channel, step);
  if (step == 0) result = 0;
}

}  // namespace brq
