// Record channels and the engine call (module BTROPASS): the channel table,
// open / Stat / close / reset of files, the one record-level engine call, the
// closing of every channel at exit and the per-file openers.
#include <QByteArray>
#include <exception>

#include "engine/btrcall.h"
#include "engine/engine.h"
#include "platform/qcp1252.h"
#include "sub/autoload.h"
#include "sub/diskunit.h"
#include "sub/messages.h"
#include "sub/readahead.h"
#include "sub/records.h"
#include "sub/states.h"
#include "sub/vbstr.h"

namespace brq {

// Indexed directly by channel number; the checked paths use only kFirstChannel..kLastChannel.
std::array<ChannelEntry, kLastChannel + 1> ChannelTable;
CallFrameFields CallFrame;
// Starts at its full size in blanks, the size CallEngine expects when it converts in place.
QString RecordBuffer(kRecordBufferSize, QLatin1Char(' '));
RecordCallWork RecordWork;

namespace {

// Replaceable through SetEngineEntryPoint; a null entry there restores BTRCALL.
EngineEntryPoint Engine = &BTRCALL;

// Every engine call in this file reports this status as the engine not being started.
constexpr qint16 kEngineNotStarted = 20;
constexpr int kOpenKeyLength = 255;

// Shared by the open and Stat calls; Stat reads the channel's lengths from it.
std::array<std::uint8_t, 48> StatBuffer{};
std::uint32_t StatLength = 0;  // the Stat call's length variable (0 until the first Stat)

// A fresh blank position block, used for the open and the reset.
std::array<std::uint8_t, 128> BlankBlock() {
  std::array<std::uint8_t, 128> b;
  b.fill(' ');
  return b;
}

// The status paragraphs name the status of the call being reported (in mode 1
// a failed close follows a Stat whose status the caller's field holds).
void ReportStatus(qint16 status) {
  ShowErrorReport(ReportText + ParagraphBreak + QStringLiteral("Se [Status Codes] i PERVASIVE-documentationen!") +
                  ParagraphBreak + QStringLiteral("StatusKod: ") + StrNum(status));
}

void ReportCannotOpen(qint16 channel, qint16 status) {
  ReportText = QStringLiteral("Filen '") + CallFrame.FileName + QStringLiteral("' kan EJ öppnas!") + ParagraphBreak +
               QStringLiteral("Kanal:") + StrNum(channel);
  ReportStatus(status);
}

bool ValidChannel(qint16 channel) { return channel >= kFirstChannel && channel <= kLastChannel; }

QString ChannelParagraph(qint16 channel) { return QStringLiteral("Kanal:") + StrNum(channel); }

// Little-endian: the bytes 0x34, 0x12 give 0x1234.
qint16 Le16(const std::uint8_t* p) { return static_cast<qint16>(p[0] | (p[1] << 8)); }

// Status -1 marks a call that was refused before any engine call.
void Refuse(const QString& text, qint16 channel, qint16& status) {
  ShowErrorReport(text + ParagraphBreak + ChannelParagraph(channel));
  status = -1;
}

// Open (mode 0 and 1); true when the file is open on the channel.
bool OpenOnChannel(QString& fileName, qint16& status, qint16 channel, qint16 mode) {
  ChannelEntry& c = ChannelTable[channel];
  // Cleared before the call, whatever the open's outcome.
  c.LockHeld = 0;
  // The name goes to the engine as Windows-1252, cut or padded with blanks to exactly 255 bytes.
  QByteArray key = ToCp1252(fileName).leftJustified(kOpenKeyLength, ' ', true);
  auto block = BlankBlock();
  status = Engine(0, block.data(), StatBuffer.data(), &StatLength, key.data(), kOpenKeyLength, -32);
  // Both of these refusals return before the pass of events, with their own report.
  if (status == kEngineNotStarted) {
    ReportEngineNotStarted();
    return false;
  }
  if (status == BtrStatus::ServerFull) {
    ReportServerFull();
    return false;
  }
  YieldToUi();
  if (status == 0) {
    // The block the engine filled becomes the channel's own; later calls on the channel pass it
    // back.
    c.PositionBlock = block;
    c.FileName = fileName;
    c.IsOpen = 1;
    c.InTransaction = 0;
    return true;
  }
  // Mode 1 fails without a report, and the caller reads the status.
  if (mode == 1) return false;
  switch (status) {
    case 11:
      ReportText = QStringLiteral("Filen '") + fileName + QStringLiteral("' saknas!") + ParagraphBreak +
                   QStringLiteral("Kontrollera ENHET och KATALOG för ÖPPNA-funktionen!");
      ReportStatus(status);
      break;
    case 12: {
      ReportCannotOpen(channel, status);
      qint16 started = 0;
      // Status 12 also starts an external program; whether it started is not used.
      RunProgramFile(SystemDrive + QStringLiteral("\\WINVENK\\STARTAS\\ERROR\\NODLARMA.EXE"), QString(), started);
      break;
    }
    case 30:
      ReportText = QStringLiteral("Filen '") + fileName + QStringLiteral("' kan EJ öppnas!") + ParagraphBreak +
                   QStringLiteral("Kontrollera VERSIONEN eller ÅTERSKAPA registret!");
      ReportStatus(status);
      break;
    default:
      ReportCannotOpen(channel, status);
      break;
  }
  return false;
}

// Stat; false when the engine was not started (the caller returns).
bool StatChannel(const QString& fileName, qint16& status, qint16 channel) {
  ChannelEntry& c = ChannelTable[channel];
  QByteArray key(kOpenKeyLength, ' ');
  // Set before every Stat, because the engine call may change it.
  StatLength = 32;
  // The engine works on a copy, so the channel's block stays as the open left it.
  auto block = c.PositionBlock;
  status = Engine(15, block.data(), StatBuffer.data(), &StatLength, key.data(), kOpenKeyLength, 0);
  if (status == kEngineNotStarted) {
    ReportEngineNotStarted();
    return false;
  }
  YieldToUi();
  if (status != 0) {
    ReportText = QStringLiteral("Filen '") + fileName + QStringLiteral("' ger EJ status!") + ParagraphBreak +
                 ChannelParagraph(channel);
    ReportStatus(status);
    // A failed Stat is reported but still returns true, so mode 1 goes on to the close.
    return true;
  }
  // The little-endian words at bytes 0, 2 and 18 of the Stat buffer give these three fields.
  c.RecordLength = Le16(StatBuffer.data());
  c.PageSize = Le16(StatBuffer.data() + 2);
  c.KeyLength = Le16(StatBuffer.data() + 18);
  return true;
}

void CloseOnChannel(QString& fileName, qint16& status, qint16 channel) {
  ChannelEntry& c = ChannelTable[channel];
  // Closing a channel that is not open counts as success, with no report.
  if (c.IsOpen != 1) {
    status = 0;
    return;
  }
  // Reports then name the file actually open on the channel, not the caller's name.
  fileName = c.FileName;
  auto block = c.PositionBlock;
  std::uint32_t length = 0;
  status = Engine(1, block.data(), nullptr, &length, nullptr, 0, 0);
  if (status == kEngineNotStarted) {
    ReportEngineNotStarted();
    return;
  }
  YieldToUi();
  // On failure the entry stays marked open with its file name.
  if (status != 0) {
    ReportText = QStringLiteral("Filen '") + fileName + QStringLiteral("' kan EJ stängas!") + ParagraphBreak +
                 ChannelParagraph(channel);
    ReportStatus(status);
    return;
  }
  c.FileName.clear();
  c.IsOpen = 0;
  c.LockHeld = 0;
  c.InTransaction = 0;
}

void ResetEngine(qint16& status) {
  auto block = BlankBlock();
  std::uint32_t length = 0;
  // A reset needs no file, only a blank block. On success the loop clears names and flags, but
  // position blocks and LastReadKey stay.
  status = Engine(28, block.data(), nullptr, &length, nullptr, 0, 0);
  if (status == kEngineNotStarted) {
    ReportEngineNotStarted();
  } else if (status != 0) {
    ReportText = QStringLiteral("Funktionen RESET av MICRO-kernel KLIENT/SERVER kan EJ utföras!");
    ReportStatus(status);
  } else {
    // The engine has closed every file of the program.
    for (int n = kFirstChannel; n <= kLastChannel; ++n) {
      ChannelEntry& c = ChannelTable[n];
      c.FileName.clear();
      c.IsOpen = 0;
      c.LockHeld = 0;
      c.InTransaction = 0;
    }
  }
}

}  // namespace

void SetEngineEntryPoint(EngineEntryPoint entry) { Engine = entry ? entry : &BTRCALL; }

void ClearRecordLayer() {
  for (ChannelEntry& c : ChannelTable) c = ChannelEntry{};
  CallFrame = CallFrameFields{};
  RecordBuffer = QString(kRecordBufferSize, QLatin1Char(' '));
  RecordWork = RecordCallWork{};
  // StatLength is reset too, so the first Stat after a clear starts from 0 like at start-up.
  StatLength = 0;
}

void ControlFileChannel(QString& fileName, qint16& status, qint16 channel) {
  // The status argument is both the request and the result: 3 resets, 2 closes, 1 opens, Stats and
  // closes again, and any other value just opens.
  const qint16 mode = status;
  CallFrame.LockPrompt = 0;
  DialogAnswer = 0;
  AbortFlag = 0;
  try {
    if (mode == 3) {
      ResetEngine(status);
    } else if (fileName.trimmed().isEmpty()) {
      Refuse(QStringLiteral("För ÖPPNING av DATABASEN finns EJ något REGISTER-namn!"), channel, status);
    } else if (!ValidChannel(channel)) {
      Refuse(QStringLiteral("För ÖPPNING av DATABASEN är KANAL-numret EJ tillåtet!"), channel, status);
    } else if (mode == 2) {
      CloseOnChannel(fileName, status, channel);
    } else {
      // The open is refused when the channel is occupied or when the same name, compared exactly,
      // is open on any channel.
      bool taken = ChannelTable[channel].IsOpen == 1;
      for (int n = kFirstChannel; n <= kLastChannel && !taken; ++n)
        taken = ChannelTable[n].IsOpen == 1 && ChannelTable[n].FileName == fileName;
      if (taken) {
        Refuse(QStringLiteral("Databas ") + fileName + QStringLiteral(" är ÖPPNEN redan!"), channel, status);
      } else if (OpenOnChannel(fileName, status, channel, mode) && StatChannel(fileName, status, channel) &&
                 mode == 1) {
        qint16 closeStatus = 0;
        CloseOnChannel(fileName, closeStatus, channel);
        // A Stat failure outranks the close's status: Stat 7 with close 0 gives 7.
        if (status == 0) status = closeStatus;
      }
    }
  } catch (const std::exception&) {
    ReportRuntimeError(QStringLiteral("Modulen BTROPASS kan EJ utföra PROGRAM-koden!"));
    // -2 is the status for an exception raised inside the engine layer.
    status = -2;
  }
  YieldToUi();
}

void CallEngine(qint16 lockFlag, qint16& operation) {
  // The caller's own operation changes: with lockFlag 1, operation 5 becomes 205.
  if (lockFlag == 1) operation = static_cast<qint16>(operation + 200);
  RecordCallWork& w = RecordWork;
  // The channel comes from RecordWork and is not range-checked here.
  ChannelEntry& c = ChannelTable[w.Channel];
  // The buffers hold at most 1024 record and 255 key characters: a file
  // outside those limits cannot be called.
  if (w.DataLength < 1 || w.DataLength > kRecordBufferSize || w.KeyLength < 1 || w.KeyLength > 255 ||
      w.KeyLength > w.DataLength) {
    ReportRuntimeError(QStringLiteral("Funktionen BTRCALL kan EJ utföras!") + ParagraphBreak +
                       QStringLiteral("Databas ") + c.FileName + DotSeparator + ChannelParagraph(w.Channel) +
                       ParagraphBreak + QStringLiteral("Funktion: ") + w.OperationWord + DotSeparator +
                       QStringLiteral("Kod:") + StrNum(operation));
    w.EngineStatus = -3;
    CallFrame.Status = -3;
    return;
  }
  // The engine reads and writes the file's record length of the buffer and
  // no more: only that part goes to it and comes back converted, into
  // RecordBuffer in place. RecordBuffer has its full size when the dispatcher
  // prepared it; any other is brought to it, and only on success.
  const qsizetype used = w.DataLength;
  const bool fullSize = RecordBuffer.size() == kRecordBufferSize;
  // The padded copy is built only when RecordBuffer is short.
  QString padded = fullSize ? QString() : RecordBuffer.leftJustified(kRecordBufferSize, QLatin1Char(' '), true);
  // Only the first DataLength characters are converted and sent.
  QByteArray data = ToCp1252(QStringView(fullSize ? RecordBuffer : padded).first(used));
  QByteArray key = ToCp1252(w.PaddedKey.leftJustified(w.KeyLength, QLatin1Char(' '), true));
  auto block = w.PositionBlock;
  std::uint32_t length = static_cast<std::uint32_t>(w.DataLength);
  const qint16 status =
      w.Ahead && operation == BtrOp::GetGreater
          ? w.Ahead->Read(w.Channel, c.FileName, block, data, length, key)
          : Engine(static_cast<std::uint16_t>(operation), block.data(), data.data(), &length, key.data(),
                   static_cast<std::uint8_t>(w.KeyLength), 0);
  w.EngineStatus = status;
  CallFrame.Status = status;
  if (status == 0) {
    // A failed call leaves RecordBuffer, the key and both position blocks as they were.
    if (!fullSize) RecordBuffer = padded;
    FromCp1252(data, RecordBuffer.data());
    w.PaddedKey = FromCp1252(key);
    w.PositionBlock = block;
    c.PositionBlock = block;
    // Removing the lock bias lets 219 and 19 be treated alike. Operations 19, 20 and 21 leave
    // LockHeld as it was.
    const int plain = operation % 200;
    if (plain != 19 && plain != 20 && plain != 21) c.LockHeld = lockFlag;
  }
  YieldToUiPaced();
}

void CloseChannel(qint16 channel) {
  // Invalid or closed channels are skipped without a report.
  if (!ValidChannel(channel) || ChannelTable[channel].IsOpen != 1) return;
  CallFrame.Channel = channel;
  CallFrame.Status = 2;
  // The frame's name may have been emptied by a reset; the channel knows its file.
  CallFrame.FileName = ChannelTable[channel].FileName;
  ControlFileChannel(CallFrame.FileName, CallFrame.Status, CallFrame.Channel);
}

void CloseAllChannels() {
  // Events are suppressed only if they were not already. The taken mark lets ResetEngineClient
  // release only a suppression it set.
  if (SuppressEvents == 0) {
    SuppressEvents = 1;
    SuppressEventsTaken = 1;
  }
  for (qint16 n = kFirstChannel; n <= kLastChannel; ++n) CloseChannel(n);
  ResetEngineClient();
}

void ResetEngineClient() {
  if (SuppressEventsTaken == 1) {
    SuppressEventsTaken = 0;
    SuppressEvents = 0;
  }
  CallFrame.FileName.clear();
  CallFrame.Channel = 0;
  // Status 3 reaches the reset before the checks, so channel 0 and the empty name pass.
  CallFrame.Status = 3;
  ControlFileChannel(CallFrame.FileName, CallFrame.Status, CallFrame.Channel);
}

void ReportEngineNotStarted() {
  // The user gave the wait for the server up to leave: nothing to tell.
  if (LeaveAskedInWait) return;
  ShowErrorReport(QStringLiteral("För PEVASIVE är DATABAS-motorn EJ startad!"));
}

void ReportServerFull() {
  ShowErrorReport(QStringLiteral("För PEVASIVE tar DATABAS-servern EJ emot fler ANSLUTNINGAR!"));
}

void ReportCannotOpen(qint16 channel) { ReportCannotOpen(channel, CallFrame.Status); }

void ReportStatusCode() { ReportStatus(CallFrame.Status); }

void RecordFileInstalled(const QString& path, qint16 channel, qint16& result) {
  // Without a record server the file is checked through GetFileData. Otherwise it is opened, given
  // a Stat and closed again, and any failure gives result 2.
  if (RecordServer().empty()) {
    GetFileData(path, result);
    return;
  }
  QString name = path;
  qint16 status = 1;  // open, Stat and close
  ControlFileChannel(name, status, channel);
  result = status == 0 ? 0 : 2;
}

void ChannelFileOpener(const QString& directory, const QString& file, qint16 channel, qint16& result) {
  // The drive and root are fitted to 2 and 7 characters before the directory and file are joined.
  CallFrame.FileName = FixText(DataDrive, 2) + QLatin1Char('\\') + FixText(DataRoot, 7) + QLatin1Char('\\') +
                       directory + QLatin1Char('\\') + file;
  // Status 0 asks ControlFileChannel for a plain open.
  CallFrame.Status = 0;
  ControlFileChannel(CallFrame.FileName, CallFrame.Status, channel);
  result = CallFrame.Status == 0 ? 0 : 1;
  // The channel's last key is cleared whatever the result, as long as the channel is valid.
  if (ValidChannel(channel)) ChannelTable[channel].LastReadKey.clear();
}

void OpenSignFile(qint16 channel, qint16& result) {
  ChannelFileOpener(QStringLiteral("SYS"), QStringLiteral("SYS-SIGN.BTR"), channel, result);
}
void OpenBusinessRegisterFile(qint16 channel, qint16& result) {
  ChannelFileOpener(QStringLiteral("BRQ"), QStringLiteral("BRQ-DATA.BTR"), channel, result);
}
void OpenTextRegisterFile(qint16 channel, qint16& result) {
  ChannelFileOpener(QStringLiteral("BRQ"), QStringLiteral("BRQ-TEXT.BTR"), channel, result);
}
void OpenLogFile(qint16 channel, qint16& result) {
  ChannelFileOpener(QStringLiteral("SYS"), QStringLiteral("SYS-LOGG.BTR"), channel, result);
}
void OpenSupplierFile(qint16 channel, qint16& result) {
  ChannelFileOpener(QStringLiteral("FZM"), QStringLiteral("FZM-LRTR.BTR"), channel, result);
}
void OpenCustomerFile(qint16 channel, qint16& result) {
  ChannelFileOpener(QStringLiteral("GXW"), QStringLiteral("GXW-KUND.BTR"), channel, result);
}

}  // namespace brq
