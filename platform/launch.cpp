#include "platform/launch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

#include "platform/base/pathmap.h"
#include "platform/qcp1252.h"
#include "platform/seams.h"
#include "platform/textio.h"

namespace brq {

QString ProgramNameFromPath(const QString& argv0) {
  QString name = QFileInfo(argv0).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) name.truncate(dot);
  name = Cp1252Upper(name.left(8));
  return name.leftJustified(8, QLatin1Char(' '));
}

bool IsValidProgramName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[A-Z0-9]{1,8}$"));
  return re.match(name).hasMatch();
}

bool IsValidSystemCode(const QString& code) {
  static const QRegularExpression re(QStringLiteral("^[A-Z]{3}$"));
  return re.match(code).hasMatch();
}

std::optional<QString> ResolveInstalledProgram(const QString& logical) {
  const qsizetype slash = logical.lastIndexOf(QLatin1Char('\\'));
  const QString file = logical.mid(slash + 1);
  if (!file.endsWith(QLatin1String(".EXE")) || !IsValidProgramName(file.chopped(4))) return std::nullopt;
  auto real = RealPath(logical);
  if (!real) return std::nullopt;
  struct stat st {};
  if (::lstat(QFile::encodeName(*real).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (!TheFileOps().Exists(*real)) return std::nullopt;
  // The file itself must lie inside the drive tree: no directory on the way
  // may lead out of it. (Drive directories themselves may be links.)
  const QString root = QFileInfo(QFile::decodeName(QByteArray::fromStdString(DriveRoot()))).canonicalFilePath();
  const QString drive = QFileInfo(root + QLatin1Char('/') + logical.at(0).toUpper()).canonicalFilePath();
  const QString canonical = QFileInfo(*real).canonicalFilePath();
  if (drive.isEmpty() || canonical.isEmpty()) return std::nullopt;
  if (!canonical.startsWith(drive + QLatin1Char('/')) && !canonical.startsWith(root + QLatin1Char('/'))) return std::nullopt;
  return canonical;
}

bool StartInstalledProgram(const QString& realPath, const QStringList& arguments) {
  return TheLauncher().StartDetached(realPath, arguments);
}

}  // namespace brq
