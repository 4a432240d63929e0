/*
 * Opens numbered text channels for reading, writing or appending, after checking that the drive
 * and the file exist, and reports failures as worded error messages. Each routine reports through
 * `result`: 0 means done, 1 means failed. Failures to open or delete are shown only when
 * ShowFileErrors is 1, but still give 1. Create, write, read and incomplete-file errors go through
 * ReportFileError and are always shown. Writing first removes the old file through
 * CloseAndDeleteFile, so a file that cannot be deleted is never reopened for output.
 */
#include "sub/openfile.h"

#include <QFileInfo>

#include "platform/runerror.h"
#include "sub/messages.h"
#include "sub/states.h"
#include "sub/vbstr.h"

namespace brq {
namespace {

// The module word that every report from this file names after "Anropat:".
const QString kOpenFile = QStringLiteral("OPENFILE");

// For example, path C:\A.DAT with tail "kan EJ öppnas!" gives "Filen 'C:\A.DAT' kan EJ öppnas!".
// The tail is read as UTF-8 because it holds Swedish letters.
QString FileText(const QString& path, const char* tail) {
  return QStringLiteral("Filen '") + path + QStringLiteral("' ") + QString::fromUtf8(tail);
}

// Is there anything at the path to delete (a file or a link)?
bool SomethingAt(const QString& path) {
  if (FileExistsLogical(path)) return true;
  // A path that FileExistsLogical does not accept still counts when its RealPath is a symbolic
  // link, so such a link gets deleted too.
  auto real = RealPath(path);
  return real && QFileInfo(*real).isSymLink();
}

}  // namespace

QString SystemFilePath(const QString& name) { return SystemDrive + QStringLiteral("\\WINVENK\\SYSTEM\\") + name; }

// An existing file gives 0, or 1 through ReportOpenError if the open fails. A missing file always
// gives 1, and the message is shown only when ShowFileErrors is 1.
void OpenForInput(qint16 number, const QString& path, qint16& result, bool perUser) {
  if (FileExistsLogical(path)) {
    result = 0;
    // Closing the number first frees a channel that an earlier routine may have left open.
    TextClose(number);
    const bool ok = TextOpen(number, path, FileMode::Input, perUser);
    YieldToUi();
    if (!ok) ReportOpenError(path, kOpenFile, result);
    return;
  }
  if (ShowFileErrors == 1) ShowMessage(FileText(path, "finns EJ skapad!"), KindError);
  result = 1;
}

void CreateForOutput(qint16 number, const QString& path, qint16& result, bool perUser) {
  CloseAndDeleteFile(number, path, result);
  // If the old file could not be removed, no open is tried and `result` stays 1.
  if (result == 1) return;
  if (!TextOpen(number, path, FileMode::Output, perUser)) ReportCreateError(path, kOpenFile, result);
}

void CloseAndDeleteFile(qint16 number, const QString& path, qint16& result) {
  // A number of 0 or below deletes by path alone, without touching any channel.
  if (number > 0) CloseTextFile(number);
  // Nothing at the path is not an error: `result` is 0 and nothing is deleted.
  if (!SomethingAt(path)) {
    result = 0;
    return;
  }
  if (TextDelete(path)) {
    YieldToUi();
    result = 0;
  } else {
    ReportDeleteError(path, kOpenFile, result);
  }
}

void CloseTextFile(qint16 number) {
  TextClose(number);
  YieldToUi();
}

void CloseOutputFile(qint16 number, const QString& path, const QString& module, qint16& result) {
  const bool ok = TextClose(number);
  YieldToUi();
  if (!ok) ReportWriteError(path, module, result);
}

void CheckDriveExists(const QString& drive, qint16& result) {
  // An empty drive leaves `result` as it was. In OpenTextFile it was set to 0 just before, so the
  // open still goes ahead.
  if (drive.isEmpty()) {
    if (ShowFileErrors == 1)
      ShowMessage(QStringLiteral("Ingen ENHET för KONTROLL är TILLDELAD funktionen!") + ParagraphBreak +
                      QStringLiteral("Modulen: OPENFILE"),
                  KindWarning);
    return;
  }
  // Only the first character is checked, so "D:\DATA" checks "D".
  if (!DriveExistsLogical(drive.left(1))) {
    // ReportText is set even when no message is shown, so a caller can read the reason afterwards.
    ReportText = QStringLiteral("Tilldelad DISK-enhet '") + drive + QStringLiteral("' finns EJ tillgänglig!") +
                 ParagraphBreak + QStringLiteral("Gör KONTROLL att ENHETEN finns!");
    if (ShowFileErrors == 1) ShowMessage(ReportText, KindError);
    result = 1;
    return;
  }
  result = 0;
}

void OpenTextFile(qint16 number, const QString& type, const QString& path, qint16& result) {
  const QString drive = path.left(1);
  result = 0;
  CheckDriveExists(drive, result);
  if (result == 1) return;
  CloseTextFile(number);
  // "A" appends to the file. "W" recreates it, deleting any old file first. "R" reads a file that
  // must already exist. Any other type is always reported, whatever ShowFileErrors is.
  if (type == QLatin1String("A")) {
    if (!TextOpen(number, path, FileMode::Append)) ReportOpenError(path, kOpenFile, result);
  } else if (type == QLatin1String("W")) {
    CreateForOutput(number, path, result);
  } else if (type == QLatin1String("R")) {
    OpenForInput(number, path, result);
  } else {
    ShowMessage(QStringLiteral("Tilldelad FUNKTIONS-typ [") + type + QStringLiteral("] är EJ tillåten!") +
                    ParagraphBreak + QStringLiteral("Modulen: OPENFILE"),
                KindError);
    result = 1;
    return;
  }
  // This is reached only after an open was tried. A bad type returns earlier and keeps
  // SavedStatusText.
  SavedStatusText.clear();
  YieldToUi();
}

void ReportOpenError(const QString& path, const QString& module, qint16& result) {
  if (ShowFileErrors != 1) {
    result = 1;
    return;
  }
  ReportFileError(FileText(path, "kan EJ öppnas!"), module, result);
}

void ReportCreateError(const QString& path, const QString& module, qint16& result) {
  ReportFileError(FileText(path, "kan EJ skapas!"), module, result);
}

void ReportDeleteError(const QString& path, const QString& module, qint16& result) {
  if (ShowFileErrors != 1) {
    result = 1;
    return;
  }
  ReportFileError(FileText(path, "kan EJ makuleras!"), module, result);
}

void ReportWriteError(const QString& path, const QString& module, qint16& result) {
  ReportFileError(FileText(path, "kan EJ skrivas!"), module, result);
}

void ReportReadError(const QString& path, const QString& module, qint16& result) {
  ReportFileError(FileText(path, "kan EJ läsas!"), module, result);
}

void ReportIncompleteFile(const QString& path, const QString& module, qint16& result) {
  ReportFileError(FileText(path, "är EJ komplett!"), module, result);
}

void ReportFileError(const QString& text, const QString& module, qint16& result) {
  // The message reads: the text, a blank line, "Fel:" with the pending error number, the dot
  // separator, "Anropat: " with the module, a blank line, and then the error description.
  const RuntimeError& e = PendingError();
  ShowMessage(text + ParagraphBreak + QStringLiteral("Fel:") + StrNum(e.Number) + DotSeparator +
                  QStringLiteral("Anropat: ") + module + ParagraphBreak + e.Description,
              KindError);
  result = 1;
}

// Unlike the other reports, this one only shows the message and leaves any result to the caller.
void ReportEmptyFile(const QString& path, const QString& module) {
  ShowMessage(FileText(path, "har EJ några DATA-poster!") + ParagraphBreak + QStringLiteral("Anropat: ") + module,
              KindError);
}

}  // namespace brq
