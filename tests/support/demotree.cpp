#include "tests/support/demotree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "engine/btrcall.h"
#include "engine/engine.h"
#include "platform/qcp1252.h"
#include "tests/support/hangbound.h"

namespace brq::test {

// A non-empty environment variable wins over the path fixed at build time; an empty one counts as
// unset.
QString BuildDir() {
  const QString env = qEnvironmentVariable("BRQ_BUILD_DIR");
  return env.isEmpty() ? QStringLiteral(BRQ_BUILD_DIR_PATH) : env;
}

QString SourceDir() {
  const QString env = qEnvironmentVariable("BRQ_SOURCE_DIR");
  return env.isEmpty() ? QStringLiteral(BRQ_SOURCE_DIR_PATH) : env;
}

namespace {

// What the cached tree was made from: a new stamp makes it anew.
QString TreeStamp() {
  // The BRQ* programs are listed in name order so the same files always give the same stamp; any
  // other order would cause needless rebuilds.
  QStringList inputs = {SourceDir() + QStringLiteral("/tools/demo-tree"),
                        SourceDir() + QStringLiteral("/tools/demo-settings.sh"),
                        BuildDir() + QStringLiteral("/bin/standin"), BuildDir() + QStringLiteral("/brqadmin")};
  const QDir bin(BuildDir() + QStringLiteral("/bin"));
  for (const QString& name : bin.entryList({QStringLiteral("BRQ*")}, QDir::Files, QDir::Name))
    inputs << bin.filePath(name);
  QString stamp;
  for (const QString& input : inputs) {
    const QFileInfo fi(input);
    stamp += input + QLatin1Char(' ') + QString::number(fi.lastModified().toMSecsSinceEpoch()) + QLatin1Char(' ') +
             QString::number(fi.size()) + QLatin1Char('\n');
  }
  return stamp;
}

// The old tree is removed first, so a failed or changed build leaves no stale files behind.
// BRQ_BUILD_DIR is passed on so the tool uses the same build as the tests.
bool BuildCachedTree(const QString& tree, QString& error) {
  QDir(tree).removeRecursively();
  QDir().mkpath(tree);
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BRQ_BUILD_DIR"), BuildDir());
  p.setProcessEnvironment(env);
  p.start(SourceDir() + QStringLiteral("/tools/demo-tree"), {tree});
  if (!p.waitForFinished(kHangBoundMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    error = QStringLiteral("tools/demo-tree failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return false;
  }
  return true;
}

}  // namespace

bool MakeDemoTree(const QString& dir, QString& error) {
  const QString cache = BuildDir() + QStringLiteral("/tests/demo-tree-cache");
  QDir().mkpath(cache);
  // O_CLOEXEC keeps the lock descriptor out of the demo-tree and cp processes. LOCK_EX blocks
  // until no other test process is building or copying, and the lock is released on every path
  // after this point.
  const int lock = ::open(QFile::encodeName(cache + QStringLiteral("/lock")).constData(), O_CREAT | O_RDWR | O_CLOEXEC,
                          0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    error = QStringLiteral("the demo tree cache cannot be locked");
    if (lock >= 0) ::close(lock);
    return false;
  }
  const QString stamp = TreeStamp();
  const QString tree = cache + QStringLiteral("/tree");
  QFile stampFile(cache + QStringLiteral("/stamp"));
  // A missing or unreadable stamp file counts as a mismatch, so the tree is built.
  bool ok = stampFile.open(QIODevice::ReadOnly) && QString::fromUtf8(stampFile.readAll()) == stamp;
  stampFile.close();
  if (!ok) {
    // The old stamp is removed before rebuilding, so an interrupted build never leaves a stamp
    // that matches a partial tree. A new stamp is written only after a successful build; if it
    // cannot be written, the next run simply rebuilds.
    QFile::remove(stampFile.fileName());
    ok = BuildCachedTree(tree, error);
    if (ok && stampFile.open(QIODevice::WriteOnly)) {
      stampFile.write(stamp.toUtf8());
      stampFile.close();
    }
  }
  if (ok) {
    QDir().mkpath(dir);
    // "tree/." copies the contents, hidden files included, into `dir`; -a keeps modes and times.
    ok = QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), tree + QStringLiteral("/."), dir}) == 0;
    if (!ok) error = QStringLiteral("the demo tree cannot be copied to ") + dir;
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  if (!ok) return false;
  // Process-wide settings, set only after a successful copy; everything later in this process
  // resolves drives inside this test's tree.
  qputenv("VENK_DRIVES", QFile::encodeName(dir));
  qputenv("SystemDrive", "C:");
  return true;
}

bool InstallProgramAs(const QString& tree, const QString& program, const QStringList& names) {
  for (const QString& name : names) {
    const QString target = tree + QStringLiteral("/P/VENKPRG/BRQ/") + name + QStringLiteral(".EXE");
    // QFile::copy does not overwrite, so any earlier copy is removed first.
    QFile::remove(target);
    if (!QFile::copy(program, target)) return false;
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  return true;
}

int RunTool(const QString& script, const QStringList& arguments) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BRQ_BUILD_DIR"), BuildDir());
  p.setProcessEnvironment(env);
  p.start(SourceDir() + QStringLiteral("/tools/") + script, arguments);
  // -1 covers both a run still going at the bound and a crash; otherwise the script's exit code.
  if (!p.waitForFinished(kHangBoundMs) || p.exitStatus() != QProcess::NormalExit) return -1;
  return p.exitCode();
}

QStringList ExportRecords(const QString& realPath) {
  QProcess p;
  p.start(BuildDir() + QStringLiteral("/brqadmin"), {QStringLiteral("export"), realPath});
  p.waitForFinished(kHangBoundMs);
  QStringList records;
  // Each non-empty output line, decoded from CP1252, is one record, kept in output order.
  for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) records << FromCp1252(line);
  return records;
}

bool ImportRecords(const QString& realPath, const QStringList& records) {
  QProcess p;
  p.start(BuildDir() + QStringLiteral("/brqadmin"), {QStringLiteral("import"), realPath});
  if (!p.waitForStarted(kHangBoundMs)) return false;
  for (const QString& record : records) p.write(ToCp1252(record) + '\n');
  // Closing the write channel gives brqadmin the end of its input; before that it may still wait
  // for records.
  p.closeWriteChannel();
  return p.waitForFinished(kHangBoundMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The logical path goes into a zeroed 255-byte buffer and is cut at 255 bytes. If the open fails,
// `status` holds its result and nothing is locked; otherwise the buffer is blank-filled again for
// the key, and `status` holds the result of the no-wait locked read.
OtherHandleLock::OtherHandleLock(const QString& logicalFile, const QString& key) {
  unsigned char keyBuffer[255] = {};
  const QByteArray path = ToCp1252(logicalFile);
  std::memcpy(keyBuffer, path.constData(), size_t(qMin<qsizetype>(path.size(), sizeof keyBuffer)));
  uint32_t length = 0;
  status = BTRCALL(BtrOp::Open, block_, data_, &length, keyBuffer, 255, 0);
  if (status != BtrStatus::Success) return;
  open_ = true;
  std::memset(keyBuffer, ' ', sizeof keyBuffer);
  const QByteArray k = ToCp1252(key);
  std::memcpy(keyBuffer, k.constData(), size_t(k.size()));
  length = sizeof data_;
  status = BTRCALL(BtrOp::GetEqual + BtrOp::SingleLockNoWait, block_, data_, &length, keyBuffer, uint8_t(k.size()), 0);
}

OtherHandleLock::~OtherHandleLock() {
  unsigned char keyBuffer[255] = {};
  uint32_t length = 0;
  // Only a successful open is closed; a failed one leaves no handle.
  if (open_) BTRCALL(BtrOp::Close, block_, data_, &length, keyBuffer, 0, 0);  // its lock goes with it
}

int LockStatusFromOtherHandle(const QString& logicalFile, const QString& key) {
  // The handle and its lock live only until this call returns, so the lock is released again
  // before the caller sees the status.
  const OtherHandleLock lock(logicalFile, key);
  return lock.status;
}

}  // namespace brq::test
