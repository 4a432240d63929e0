// Whether an optional record file is there, with its dates and size (module FILDATAT).
#include <QFileInfo>

#include "platform/textio.h"
#include "sub/autoload.h"
#include "sub/messages.h"
#include "sub/records.h"
#include "sub/states.h"

namespace brq {

QString DateCreated;
QString DateLastAccessed;
QString DateLastModified;
QString FileSize;

namespace {

QString DateText(const QDateTime& when) {
  return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

}  // namespace

// Result 0 means found with the texts filled, 2 means the file is not there, and 1 means a bad
// name, an unresolved path or a pending abort. A set AbortFlag is consumed here: that call returns
// 1 at once and clears it.
void GetFileData(const QString& path, qint16& result) {
  if (AbortFlag == 1) {
    AbortFlag = 0;
    result = 1;
    return;
  }
  // The dates are cleared so a failed call leaves them empty; FileSize is not cleared and keeps
  // the last found size.
  DateCreated.clear();
  DateLastAccessed.clear();
  DateLastModified.clear();
  // Names shorter than five characters are refused before any file lookup.
  if (path.size() < 5) {
    ReportBadFileName(path, result);
    return;
  }
  if (!FileExistsLogical(path)) {
    result = 2;
    YieldToUi();
    return;
  }
  const auto real = RealPath(path);
  if (!real) {
    if (ShowFileErrors == 1)
      ReportObjectLoadError(QStringLiteral("FILEDATA"), result);
    result = 1;
    return;
  }
  const QFileInfo info(*real);
  const QDateTime born = info.birthTime();
  // Where the file system gives no birth time, the metadata change time stands in; an invalid time
  // becomes an empty text through DateText.
  DateCreated = DateText(born.isValid() ? born : info.metadataChangeTime());
  DateLastAccessed = DateText(info.lastRead());
  DateLastModified = DateText(info.lastModified());
  FileSize = QString::number(info.size());
  result = 0;
  YieldToUi();
}

void ReportBadFileName(const QString& path, qint16& result) {
  if (ShowFileErrors == 1)
    ShowErrorReport(QStringLiteral("Tilldelat FIL-namn '") + path + QStringLiteral("' är EJ tillåtet!"));
  result = 1;
}

}  // namespace brq
