#pragma once
// The text-file routines of the programs (module word OPENFILE in their
// reports): opening by file number with the drive and existence checks, and
// the worded failure reports. Reading and writing lines is done by the
// callers with TextLineInput / TextPrintLine (platform/textio.h).
#include <QString>

#include "platform/textio.h"
#include "sub/globals.h"

namespace brq {

void OpenTextFile(qint16 number, const QString& type, const QString& path, qint16& result);
// `perUser`: the file is one of the user's own hand-over files (link file,
// help request): read only when owned by the user and safe; written 0600.
void OpenForInput(qint16 number, const QString& path, qint16& result, bool perUser = false);
void CreateForOutput(qint16 number, const QString& path, qint16& result, bool perUser = false);
void CloseAndDeleteFile(qint16 number, const QString& path, qint16& result);
void CloseTextFile(qint16 number);
// As CloseTextFile, for an output file: the file is put in place; a failure
// is reported as a write error with the module word and gives result 1.
void CloseOutputFile(qint16 number, const QString& path, const QString& module, qint16& result);
void CheckDriveExists(const QString& drive, qint16& result);

void ReportOpenError(const QString& path, const QString& module, qint16& result);
void ReportCreateError(const QString& path, const QString& module, qint16& result);
void ReportDeleteError(const QString& path, const QString& module, qint16& result);
void ReportWriteError(const QString& path, const QString& module, qint16& result);
void ReportReadError(const QString& path, const QString& module, qint16& result);
void ReportIncompleteFile(const QString& path, const QString& module, qint16& result);
void ReportFileError(const QString& text, const QString& module, qint16& result);
void ReportEmptyFile(const QString& path, const QString& module);

// Paths of the fixed tree on the system drive: SystemDrive + "\WINVENK\SYSTEM\" + name.
QString SystemFilePath(const QString& name);

}  // namespace brq
