#pragma once
// The record layer in one include: channels 1 to 55 over the record engine,
// the openers, the record-operation dispatcher, the entry points the windows
// call, transactions, the business-register and user-register records of the
// program, the rights check and the file-existence question.
//
// Results are 16-bit integers by reference: 0 done, 1 not done (the message
// has been shown unless the call asked for silence), and for ReadRecord 2 =
// the record is locked by another program and the user gave up. Statuses are
// the engine's, plus -1 (refused by the layer, a report has been shown), -2
// (program error in the open/close module) and -3 (the engine call failed).
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "sub/brq_data.h"
#include "sub/globals.h"
#include "sub/sys_sign.h"

namespace brq {

class ReadAhead;  // sub/readahead.h

inline constexpr int kFirstChannel = 1;
// The fixed channels of the programs: the user register on 1 (the data file
// in the programs without it), the program's data file on 2, reference files
// on 3 and 4.
inline constexpr qint16 kSignChannel = 1;
inline constexpr qint16 kDataChannel = 2;
inline constexpr int kLastChannel = 55;
inline constexpr int kRecordBufferSize = 1024;

// ------------------------------------------------------------------ channels

struct ChannelEntry {
  QString FileName;                            // logical path; empty while closed
  std::array<std::uint8_t, 128> PositionBlock{};
  QString LastKey;                             // key of the last successful operation, filled to KeyLength
  QString LastReadKey;                         // first KeyLength characters of the record last unpacked
  qint16 IsOpen = 0;
  qint16 RecordLength = 0;
  qint16 KeyLength = 0;
  qint16 PageSize = 0;
  qint16 LockHeld = 0;                         // the last successful call was made with the lock
  qint16 InTransaction = 0;                    // a transaction is open on the channel
};

// Index 1..55 (entry 0 is never used).
extern std::array<ChannelEntry, kLastChannel + 1> ChannelTable;

// The fields every record request passes.
struct CallFrameFields {
  QString FileName;
  QString Key;
  qint16 Status = 0;       // operation in, status out
  qint16 Channel = 0;
  qint16 LockPrompt = 0;   // 1: the lock-conflict box offers Av&Bryt
  qint16 MessageFlag = 0;  // 1: warn on a missing or duplicate key
};
extern CallFrameFields CallFrame;

// The program's one record buffer, 1024 characters, shared by all channels.
extern QString RecordBuffer;

// The record-call work area the dispatcher fills before each engine call.
struct RecordCallWork {
  qint16 Operation = 0;    // raised by 200 in place when locking
  qint16 LockFlag = 0;
  qint16 Channel = 0;
  std::array<std::uint8_t, 128> PositionBlock{};
  qint16 DataLength = 0;
  qint16 KeyLength = 0;
  QString PaddedKey;
  QString OperationWord;
  qint16 EngineStatus = 0; // the status of the last engine call, as also put into CallFrame.Status
  ReadAhead* Ahead = nullptr;  // a walk's read ahead: serves the Get Greater of the request under way
};
extern RecordCallWork RecordWork;

// The engine entry point the layer calls: BTRCALL. A test may put a stand-in
// of the same form in its place; nullptr puts BTRCALL back.
using EngineEntryPoint = std::int16_t (*)(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                                          std::uint32_t* dataLength, void* keyBuffer, std::uint8_t keyLength,
                                          std::int8_t keyNumber);
void SetEngineEntryPoint(EngineEntryPoint entry);

// Back to the state at program start: every channel closed, the call frame
// and buffer blank, no call under way. Does not call the engine.
void ClearRecordLayer();

// Mode in Status: 0 open and Stat, 1 open, Stat and close, 2 close,
// 3 reset the engine client. Result in Status.
void ControlFileChannel(QString& fileName, qint16& status, qint16 channel);
// One record-level engine call with the work area; the status goes into
// CallFrame.Status.
void CallEngine(qint16 lockFlag, qint16& operation);
void CloseChannel(qint16 channel);
void CloseAllChannels();
void ResetEngineClient();

void ReportEngineNotStarted();
// The record server takes no more connections (161, at Open).
void ReportServerFull();
void ReportCannotOpen(qint16 channel);
void ReportStatusCode();

// Whether the record file at the logical `path` is installed, for a
// program that opens a register only where it is: 0 yes, else not (2). On
// the local disk it is its file (GetFileData, with its reports); on the
// record server the server's file, looked for by an open, Stat and close on
// `channel` that says nothing of a file the server has not.
void RecordFileInstalled(const QString& path, qint16 channel, qint16& result);

// The openers: result 0 opened, 1 not (a report has been shown).
void ChannelFileOpener(const QString& directory, const QString& file, qint16 channel, qint16& result);
void OpenSignFile(qint16 channel, qint16& result);             // SYS\SYS-SIGN.BTR
void OpenBusinessRegisterFile(qint16 channel, qint16& result); // BRQ\BRQ-DATA.BTR
void OpenTextRegisterFile(qint16 channel, qint16& result);     // BRQ\BRQ-TEXT.BTR
void OpenLogFile(qint16 channel, qint16& result);              // SYS\SYS-LOGG.BTR
void OpenSupplierFile(qint16 channel, qint16& result);         // FZM\FZM-LRTR.BTR
void OpenCustomerFile(qint16 channel, qint16& result);         // GXW\GXW-KUND.BTR

// ---------------------------------------------------------------- dispatcher

// Codes: 0 unlock, 2 insert, 3 update, 4 delete (locked re-read, then delete),
// 5 get equal, 8 get greater, 10 get less than, 24 step next; a negative code
// is the same with a single-record no-wait lock. Pass CallFrame's own fields.
void ExecuteRecordOperation(QString& key, qint16& status, qint16 channel, qint16 messageFlag);
// While a request is under way RecordCallInProgress (states.h) is 1, up to
// and including its last yield: timers do nothing, and a second record call
// (an event let through by a yield) is refused and changes nothing of the
// request under way: its key, status and the rest of the call frame, its
// record buffer and its lock-conflict box stay as the request left them.

// Returns only when the channel holds the expected file ("SYS-SIGN.BTR");
// otherwise the program is stopped.
void CheckChannelFile(qint16 channel, const QString& expectedName);
void ReportWrongChannel(qint16 channel, const QString& name);

// All-or-nothing writes on one channel. Inside a transaction a record locked
// by another program or a busy file is not waited for: the transaction is
// aborted and the lock message shown. Result 0 done, 1 not done (reported).
// AbortTransaction is harmless when no transaction is open on the channel.
void BeginTransaction(qint16 channel, qint16& result);
void EndTransaction(qint16 channel, qint16& result);
void AbortTransaction(qint16 channel, qint16& result);
// Records that belong together written in one transaction on the channel:
// `writes` makes the calls and returns false as soon as one has failed (the
// failure reported); the transaction is then undone. Result 0 every record
// written, 1 none (the failure reported).
void WriteAllOrNothing(qint16 channel, const std::function<bool()>& writes, qint16& result);
// A watcher of the writes inside a transaction, for the failure tests: called
// after every record inserted, updated or deleted inside one, with the key the
// caller passed. None in the programs.
using TransactionWatcher = void (*)(const QString& key);
void SetTransactionWatcher(TransactionWatcher watcher);

// -------------------------------------------------------------- entry points

extern QString FunctionWord;  // "LÄSER", "NÄSTA", "SKRIVER", "TABORT"

// What the entry points read and write besides their arguments:
// - They fill CallFrame (Key, Channel, MessageFlag, Status, LockPrompt) and
//   hand it to ExecuteRecordOperation; afterwards CallFrame.Key holds the key
//   the engine returned (a read next: the found record's key) and
//   CallFrame.Status the engine's status.
// - RecordBuffer: a read leaves the record found in it (UnpackRegisterRecord,
//   UnpackSignRecord take it from there); a write sends what PackRegisterRecord
//   or PackSignRecord put there. Delete and unlock leave it as it is.
// - ChannelTable[channel]: LastKey after a successful call, LockHeld after a
//   locked read (0 after unlock, update, delete), InTransaction.
// - FunctionWord names the request in the reports; DialogAnswer tells a read
//   whose lock-conflict box was answered Av&Bryt (result 2); AbortFlag stops
//   every entry point but UnlockRecord before any engine call.
// - RecordCallInProgress (states.h) is 1 while a request is under way.

// LockMode 0 no lock, 1 lock (the conflict box offers ST&ÄNG only), 2 lock
// with Av&Bryt offered. While AbortFlag is 1 every entry point but
// UnlockRecord returns 1 without an engine call.
void ReadRecord(const QString& key, qint16 channel, qint16 lockMode, qint16 messageFlag, qint16& result);
// Direction 1 get greater, 2 get less than.
void ReadNextRecord(const QString& key, qint16 channel, qint16 direction, qint16& result);
// WriteType 1 insert, 2 update. A failed update releases the record's lock.
void WriteRecord(const QString& key, qint16 channel, qint16 writeType, qint16 messageFlag, qint16& result);

// The arguments above by name.
inline constexpr qint16 kNoLock = 0;          // lockMode
inline constexpr qint16 kLock = 1;
inline constexpr qint16 kLockOrAbort = 2;
inline constexpr qint16 kQuiet = 0;           // messageFlag
inline constexpr qint16 kWarnMissing = 1;
inline constexpr qint16 kReadGreater = 1;     // direction
inline constexpr qint16 kReadLess = 2;
inline constexpr qint16 kInsert = 1;          // writeType
inline constexpr qint16 kUpdate = 2;
// A failed delete releases the record's lock.
void DeleteRecord(const QString& key, qint16 channel, qint16 messageFlag, qint16& result);
// Releases the lock when one is held; clears AbortFlag.
void UnlockRecord(const QString& key, qint16 channel, qint16& result);

// ------------------------------------------------------- business register

// The program's one current record of BRQ-DATA.BTR.
extern RegisterRecord CurrentRegister;

// On the current record and RecordBuffer; the unpack sets LastReadKey of the
// channel of the last record call.
void UnpackRegisterRecord();
void PackRegisterRecord();
void ClearRegisterRecord();
void NormalizeRegisterRecord();

// Result 0 found (current record filled), 1 not found (warning shown, record cleared).
void ReadRegisterCode(qint16 channel, const QString& prefix, const QString& code, qint16& result);
// Result 0: a record of the same prefix follows (current record filled, code
// replaced); 1 none.
void ReadNextRegisterCode(qint16 channel, const QString& prefix, QString& code, qint16& result);

// ------------------------------------------------------------ user register

// The program's copy of the signed-on user's record of SYS-SIGN.BTR.
extern SignRecord CurrentSign;

void UnpackSignRecord();
void PackSignRecord();
void ClearSignRecord();
void NormaliseSignFlags();
// Result 0 the user's record is read, 1 not found (fields blank); normalised
// in both cases.
void ReadSignRecord(qint16 channel, qint16& result);
// Kind "I" sign-in stamp, "U" sign-off stamp, "J"/"N" the help flag with
// menuFlag as the menu-text flag. Result 0 written, 1 not.
void WriteSignRecord(qint16 channel, const QString& kind, const QString& menuFlag, qint16& result);
// Shows the refusal; result 0 allowed, 1 refused.
void CheckProgramRights(const QString& functionCode, qint16& result);

// ------------------------------------------------------ file existence

extern QString DateCreated;
extern QString DateLastAccessed;
extern QString DateLastModified;
extern QString FileSize;
// Result 0 the file exists, 1 refused or failed, 2 no such file.
void GetFileData(const QString& path, qint16& result);
void ReportBadFileName(const QString& path, qint16& result);

}  // namespace brq
