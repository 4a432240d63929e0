/*
 * Derives the eight-character program name from argv[0], checks program names and system codes
 * read from link records, and turns a logical program path into the canonical path of a regular
 * file inside the drive tree before starting it detached through the launcher seam. Any failed
 * check answers nothing.
 */
#include "platform/launch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "platform/base/pathmap.h"
#include "platform/qcp1252.h"
#include "platform/seams.h"
#include "platform/textio.h"

namespace brq {

// E.g. "/opt/x/brqmenyn.exe" gives "BRQMENYN", and "ab.c.d" loses only ".d" to become "AB.C"
// padded to "AB.C    ". A leading dot (".rc") is kept, since dot must be above 0.
QString ProgramNameFromPath(const QString& argv0) {
  QString name = QFileInfo(argv0).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) name.truncate(dot);
  name = Cp1252Upper(name.left(8));
  return name.leftJustified(8, QLatin1Char(' '));
}

namespace {

// Every character of the whole text, to its very end (no trailing line feed).
bool AllOf(const QString& text, qsizetype minimum, qsizetype maximum, bool digits) {
  if (text.size() < minimum || text.size() > maximum) return false;
  for (const QChar c : text) {
    const bool letter = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!letter && !(digits && digit)) return false;
  }
  return true;
}

}  // namespace

bool IsValidProgramName(const QString& name) { return AllOf(name, 1, 8, /*digits=*/true); }

bool IsValidSystemCode(const QString& code) { return AllOf(code, 3, 3, /*digits=*/false); }

std::optional<QString> ResolveInstalledProgram(const QString& logical) {
  const qsizetype slash = logical.lastIndexOf(QLatin1Char('\\'));
  // Without a backslash, slash is -1 and the whole text is the file name; an empty text fails the
  // .EXE test, so at(0) below always has a character.
  const QString file = logical.mid(slash + 1);
  if (!file.endsWith(QLatin1String(".EXE")) || !IsValidProgramName(file.chopped(4))) return std::nullopt;
  auto real = RealPath(logical);
  if (!real) return std::nullopt;
  struct stat st {};
  // lstat does not follow a final symbolic link, so a link is refused here.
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
