/*
 * Keeps numbered text files in a static map from file number to OpenFile. TextOpen maps the
 * logical name to a real path; for input it reads the whole file and splits it into lines, which
 * TextLineInput hands out in order. Output and append collect their bytes in memory, and only
 * TextClose writes them, through a temporary file. Failed opens, reads, writes and closes raise
 * into the pending error and return false or nullopt.
 */
#include "platform/textio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/pathmap.h"
#include "platform/qcp1252.h"
#include "platform/runerror.h"
#include "platform/seams.h"

namespace brq {
namespace {

// Input keeps all lines and the index of the next to hand out; output and append keep the whole
// content to write at close.
struct OpenFile {
  FileMode mode = FileMode::Input;
  QString real;
  bool perUser = false;
  QList<QByteArray> lines;  // input
  qsizetype next = 0;
  QByteArray out;           // output, put in place on close
};

std::map<int, OpenFile>& Files() {
  static std::map<int, OpenFile> files;
  return files;
}

QList<QByteArray> SplitLines(const QByteArray& data) {
  QList<QByteArray> lines;
  qsizetype start = 0;
  const qsizetype n = data.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = data[i];
    if (c == '\r' || c == '\n') {
      // CR, LF and CRLF each end a line; e.g. "a\r\nb\n\nc" gives a, b, an empty line and c.
      lines.append(data.mid(start, i - start));
      if (c == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // A final unterminated line is kept; a trailing line end adds no empty line, and empty data
  // gives no lines.
  if (start < n) lines.append(data.mid(start));
  return lines;
}

// Writes `bytes` to a temporary file beside `real`, flushes it to the disk,
// renames it into place and flushes the folder, so that neither a failure nor
// a power cut leaves an empty or partial file under the name.
bool PutInPlace(const QString& real, const QByteArray& bytes, bool perUser) {
  if (!TheFileOps().CanWrite(real)) {
    RaiseError(ErrPathFileAccess);
    return false;
  }
  const QFileInfo fi(real);
  const QString folder = fi.absolutePath();
  // The hidden temporary sits in the target's folder, so the rename below stays within one file
  // system.
  QByteArray tmpl = QFile::encodeName(folder + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    RaiseError(ErrPathFileAccess);
    return false;
  }
  // 0600 for per-user files, 0644 otherwise; a failing fchmod skips the write but the temporary is
  // still closed and removed.
  bool ok = ::fchmod(fd, perUser ? 0600 : 0644) == 0;
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (ok && left > 0) {
    const ssize_t w = ::write(fd, p, static_cast<size_t>(left));
    // Interrupted writes are retried, partial writes advance, and a zero-byte write counts as
    // failure so the loop cannot spin.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    p += w;
    left -= w;
  }
  // The seam gets the final path, not the temporary one, so a test's unsyncable set names real
  // targets.
  if (ok && !TheFileOps().Sync(fd, real)) ok = false;
  if (::close(fd) != 0) ok = false;
  const QByteArray target = QFile::encodeName(real);
  if (ok && ::rename(tmpl.constData(), target.constData()) != 0) ok = false;
  if (!ok) {
    ::unlink(tmpl.constData());
    RaiseError(ErrDeviceIo);
    return false;
  }
  const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool dirOk = dirFd >= 0 && TheFileOps().Sync(dirFd, folder);
  if (dirFd >= 0) ::close(dirFd);
  if (!dirOk) {
    // The name may not survive a power cut: count it as not written.
    ::unlink(target.constData());
    RaiseError(ErrDeviceIo);
    return false;
  }
  return true;
}

// Reads a whole text file without ever blocking or running out of memory:
// opened non-blocking, only a regular file, and at most kMaxTextFileBytes
// (`bounded`; a file opened for append is read whole). Anything else is a
// file that cannot be opened.
std::optional<QByteArray> ReadWhole(const QString& real, bool perUser, bool bounded = true) {
  // The order fixes the error number: absent gives 53, unreadable or an untrusted per-user file
  // gives 70, and the open and type checks below give 75.
  if (!TheFileOps().Exists(real)) {
    RaiseError(ErrFileNotFound);
    return std::nullopt;
  }
  if ((perUser && !IsTrustedUserFile(real)) || !TheFileOps().CanRead(real)) {
    RaiseError(ErrPermissionDenied);
    return std::nullopt;
  }
  // O_NONBLOCK keeps a FIFO from hanging the open; per-user files also refuse a symbolic link as
  // the last component.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (perUser ? O_NOFOLLOW : 0);
  const int fd = ::open(QFile::encodeName(real).constData(), flags);
  if (fd < 0) {
    RaiseError(ErrPathFileAccess);
    return std::nullopt;
  }
  struct stat st {};
  // Checked again on the opened descriptor: a per-user file must still belong to this user and be
  // writable by no group or others.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       (!perUser || (st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0));
  if (!regular || (bounded && st.st_size > kMaxTextFileBytes)) {
    ::close(fd);
    RaiseError(ErrPathFileAccess);
    return std::nullopt;
  }
  // The file may grow while it is read: the bound holds for what is read too.
  const qint64 limit = bounded ? kMaxTextFileBytes : std::numeric_limits<qint64>::max();
  QByteArray data;
  data.reserve(static_cast<qsizetype>(std::min<qint64>(st.st_size, limit)) + 1);
  char chunk[65536];
  bool ok = true;
  while (true) {
    const ssize_t r = ::read(fd, chunk, sizeof chunk);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ok = false;
      break;
    }
    if (r == 0) break;
    data.append(chunk, r);
    // Checked after each chunk, so data may hold up to one chunk past the limit before the file is
    // refused.
    if (data.size() > limit) {
      ::close(fd);
      RaiseError(ErrPathFileAccess);
      return std::nullopt;
    }
  }
  ::close(fd);
  if (!ok) {
    RaiseError(ErrDeviceIo);
    return std::nullopt;
  }
  return data;
}

}  // namespace

std::optional<QString> RealPath(const QString& logical) {
  // The name is mapped as Windows-1252 bytes and decoded with the local file-name encoding; an
  // unmappable name gives nullopt without raising.
  auto real = MapLogicalPath(std::string_view(ToCp1252(logical).constData()));
  if (!real) return std::nullopt;
  return QFile::decodeName(QByteArray::fromStdString(*real));
}

bool DriveExistsLogical(const QString& drive) {
  if (drive.isEmpty()) return false;
  // Only the first character counts, upper-cased, so "c:" and "C" both check DriveRoot() followed
  // by C.
  const QChar letter = drive.at(0).toUpper();
  if (letter < QLatin1Char('A') || letter > QLatin1Char('Z')) return false;
  return TheFileOps().DirExists(QFile::decodeName(QByteArray::fromStdString(DriveRoot())) + letter);
}

bool FileExistsLogical(const QString& logical) {
  auto real = RealPath(logical);
  return real && TheFileOps().Exists(*real);
}

bool TextOpen(int number, const QString& logical, FileMode mode, bool perUser) {
  auto& files = Files();
  if (files.count(number)) {
    RaiseError(ErrFileAlreadyOpen);
    return false;
  }
  auto real = RealPath(logical);
  if (!real) {
    RaiseError(ErrPathNotFound);
    return false;
  }
  OpenFile f;
  f.mode = mode;
  f.real = *real;
  f.perUser = perUser;
  if (mode == FileMode::Input) {
    auto data = ReadWhole(*real, perUser);
    if (!data) return false;
    f.lines = SplitLines(*data);
  } else {
    if (!TheFileOps().CanWrite(*real) || !QFileInfo(*real).dir().exists()) {
      RaiseError(ErrPathNotFound);
      return false;
    }
    // Append starts from the current bytes, read without the size bound; a missing file starts
    // empty.
    if (mode == FileMode::Append && TheFileOps().Exists(*real)) {
      auto data = ReadWhole(*real, perUser, /*bounded=*/false);
      if (!data) return false;
      f.out = *data;
    }
  }
  // Only a fully prepared file enters the map, so a failed open leaves the number free.
  files[number] = std::move(f);
  return true;
}

bool TextLineInput(int number, QString& line) {
  auto& files = Files();
  auto it = files.find(number);
  if (it == files.end() || it->second.mode != FileMode::Input) {
    RaiseError(ErrBadFileMode);
    return false;
  }
  if (it->second.next >= it->second.lines.size()) {
    RaiseError(ErrInputPastEnd);
    return false;
  }
  line = FromCp1252(it->second.lines[it->second.next++]);
  return true;
}

bool TextAtEnd(int number) {
  auto& files = Files();
  auto it = files.find(number);
  // An unknown number or an output file also counts as at end, so a read loop on it stops at once.
  return it == files.end() || it->second.mode != FileMode::Input || it->second.next >= it->second.lines.size();
}

bool TextPrintLine(int number, const QString& text) {
  auto& files = Files();
  auto it = files.find(number);
  if (it == files.end() || it->second.mode == FileMode::Input) {
    RaiseError(ErrBadFileMode);
    return false;
  }
  it->second.out += ToCp1252(text);
  // Written lines always end in CRLF, whatever ended the lines that were read.
  it->second.out += "\r\n";
  return true;
}

bool TextClose(int number) {
  auto& files = Files();
  bool ok = true;
  auto closeOne = [&](OpenFile& f) {
    if (f.mode != FileMode::Input && !PutInPlace(f.real, f.out, f.perUser)) ok = false;
  };
  // A positive number closes that file, and an unknown one succeeds silently; zero or less closes
  // every file.
  if (number > 0) {
    auto it = files.find(number);
    if (it == files.end()) return true;
    closeOne(it->second);
    // The number is freed even when writing failed, so the output of a failed close is lost.
    files.erase(it);
  } else {
    for (auto& [n, f] : files) closeOne(f);
    files.clear();
  }
  return ok;
}

bool TextIsOpen(int number) { return Files().count(number) != 0; }

void TextAbandon(int number) { Files().erase(number); }

bool TextDelete(const QString& logical) {
  auto real = RealPath(logical);
  if (!real) return true;
  // Unmappable and absent names count as deleted; a dangling symbolic link fails Exists but is
  // still removed.
  if (!TheFileOps().Exists(*real) && !QFileInfo(*real).isSymLink()) return true;
  if (TheFileOps().Remove(*real)) return true;
  RaiseError(ErrPathFileAccess);
  return false;
}

bool WritePerUserFile(const QString& realPath, const QByteArray& bytes) {
  return PutInPlace(realPath, bytes, true);
}

std::optional<QByteArray> ReadPerUserFile(const QString& realPath) { return ReadWhole(realPath, true); }

std::optional<QByteArray> ReadSharedTextFile(const QString& realPath) { return ReadWhole(realPath, false); }

bool IsTrustedUserFile(const QString& realPath) {
  struct stat st {};
  // lstat, so a symbolic link is never trusted, whatever it points to.
  if (::lstat(QFile::encodeName(realPath).constData(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return false;
  if (st.st_uid != ::geteuid()) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace brq
