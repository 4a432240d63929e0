#pragma once
// Line-oriented text files by file number, Windows-1252 on disk. Lines are
// written with CR LF; CR LF, a lone CR or a lone LF ends a line when read.
// Paths are logical ("C:\WINVENK\SYSTEM\LINKAREA.DAT") and mapped to real
// paths here. Every failure sets the pending run-time error and returns false.
//
// Output is kept in memory and put in place when the file is closed: written
// to a temporary file beside it, flushed to the disk, renamed, and the folder
// flushed, so neither a failed write nor a power cut leaves a partial file.
// Per-user files (link file, help request, clipboard file) are read only when
// they are regular files owned by the user and not writable by others, and
// are written with mode 0600.
#include <QString>
#include <optional>

namespace brq {

// The largest text file read (1 MiB). A larger file, and anything that is not
// a regular file (a named pipe, a device), cannot be opened for input.
inline constexpr qint64 kMaxTextFileBytes = 1 << 20;

enum class FileMode { Input, Output, Append };

// The real path of a logical one, or nothing when it cannot be resolved.
std::optional<QString> RealPath(const QString& logical);
// Does the drive X (the first character of `drive`) exist under the drive root?
bool DriveExistsLogical(const QString& drive);
bool FileExistsLogical(const QString& logical);

bool TextOpen(int number, const QString& logical, FileMode mode, bool perUser = false);
// Next line into `line` (without its end). False at end of file (error 62) or
// when the number is not open for input (52).
bool TextLineInput(int number, QString& line);
bool TextAtEnd(int number);
// Adds `text` + CR LF. False when the number is not open for output.
bool TextPrintLine(int number, const QString& text);
// Closes one number, or every open one for 0. An output file is put in place
// here; false when that fails (the pending error is set, no file is left).
bool TextClose(int number);
bool TextIsOpen(int number);
// Closes an output file without putting anything in place.
void TextAbandon(int number);
// Deletes the file of a logical path. True when it is gone (or was never there).
bool TextDelete(const QString& logical);

// A shared text file by its real path, read whole as the numbered routines
// read one: opened without blocking, only a regular file and at most
// kMaxTextFileBytes. Nothing when it is missing or anything else (a named
// pipe, a device, a larger file); the pending error then says why.
std::optional<QByteArray> ReadSharedTextFile(const QString& realPath);

// Per-user files used outside the numbered routines (the clipboard file).
bool WritePerUserFile(const QString& realPath, const QByteArray& bytes);
std::optional<QByteArray> ReadPerUserFile(const QString& realPath);
// Is the real path a regular file owned by this user and not writable by others?
bool IsTrustedUserFile(const QString& realPath);

}  // namespace brq
