/*
 * Keeps one process-wide pending error in a function-local static: RaiseError overwrites all three
 * fields, ClearPendingError resets them, and ErrorDescription supplies the standard text when a
 * raiser passes none.
 */
#include "platform/runerror.h"

namespace brq {

RuntimeError& PendingError() {
  // Built on first use, so a raise during static initialisation still finds it.
  static RuntimeError error;
  return error;
}

void RaiseError(int number, const QString& description, const QString& source) {
  RuntimeError& e = PendingError();
  e.Number = number;
  // An empty description falls back to the number's text, e.g. RaiseError(53) gives "File not
  // found"; a later raise replaces the earlier one entirely.
  e.Description = description.isEmpty() ? ErrorDescription(number) : description;
  e.Source = source;
}

void ClearPendingError() { PendingError() = RuntimeError{}; }

QString ErrorDescription(int number) {
  switch (number) {
    case 0: return {};
    case ErrInvalidCall: return QStringLiteral("Invalid procedure call or argument");
    case ErrOverflow: return QStringLiteral("Overflow");
    case ErrOutOfMemory: return QStringLiteral("Out of memory");
    case ErrInternal: return QStringLiteral("Internal error");
    case ErrTypeMismatch: return QStringLiteral("Type mismatch");
    case ErrBadFileNumber: return QStringLiteral("Bad file name or number");
    case ErrFileNotFound: return QStringLiteral("File not found");
    case ErrBadFileMode: return QStringLiteral("Bad file mode");
    case ErrFileAlreadyOpen: return QStringLiteral("File already open");
    case ErrDeviceIo: return QStringLiteral("Device I/O error");
    case ErrInputPastEnd: return QStringLiteral("Input past end of file");
    case ErrPermissionDenied: return QStringLiteral("Permission denied");
    case ErrPathFileAccess: return QStringLiteral("Path/File access error");
    case ErrPathNotFound: return QStringLiteral("Path not found");
    // Any number not listed, including custom ones, gets this generic text.
    default: return QStringLiteral("Application-defined or object-defined error");
  }
}

}  // namespace brq
