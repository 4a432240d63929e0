#pragma once
// The pending run-time error: the number, description and source the old
// run-time library kept after a failed statement. File and process routines
// set it; the error reports read it ("Fel:", "Projekt:").
#include <QString>

namespace brq {

struct RuntimeError {
  int Number = 0;          // 0: none pending
  QString Description;
  QString Source;
};

RuntimeError& PendingError();
void RaiseError(int number, const QString& description = {}, const QString& source = {});
void ClearPendingError();

// The run-time library's numbers and texts used here.
constexpr int ErrInvalidCall = 5;
constexpr int ErrOverflow = 6;
constexpr int ErrOutOfMemory = 7;
constexpr int ErrTypeMismatch = 13;
constexpr int ErrInternal = 51;
constexpr int ErrBadFileNumber = 52;
constexpr int ErrFileNotFound = 53;
constexpr int ErrBadFileMode = 54;
constexpr int ErrFileAlreadyOpen = 55;
constexpr int ErrDeviceIo = 57;
constexpr int ErrInputPastEnd = 62;
constexpr int ErrPermissionDenied = 70;
constexpr int ErrPathFileAccess = 75;
constexpr int ErrPathNotFound = 76;
QString ErrorDescription(int number);

}  // namespace brq
