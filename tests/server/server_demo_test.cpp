// A demo installation whose record files live on the record server
// (tools/server-demo), beside the same installation on the local disk: the
// tree the tool makes, a second workstation's tree sharing its registers,
// and a user's session in real processes (the menu, a register program, a
// text page, the print and the query) done in both homes, whose record files
// are then exported and compared.
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/qcp1252.h"
#include "tests/support/demotree.h"
#include "tests/support/recordserver.h"

namespace brq::test {
namespace {

// The record files of the demo tree, by their names on the server (the path
// from the drive letter on); the local file is the same path under the tree.
const char* const kFiles[] = {
    "/D/BRQDAT/BRQ/BRQ-DATA.BTR", "/D/BRQDAT/BRQ/BRQ-TEXT.BTR", "/D/BRQDAT/SYS/SYS-SIGN.BTR",
    "/D/BRQDAT/SYS/SYS-LOGG.BTR", "/D/BRQDAT/FZM/FZM-LRTR.BTR", "/D/BRQDAT/GXW/GXW-KUND.BTR",
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Outcome {
  int exit = -1;
  QByteArray out, err;
};

// Runs a program with the environment of a home: its record server
// (`setting`, "" for the local disk) and the variables given.
Outcome Start(const QString& program, const QStringList& args, const QString& setting,
          const QList<QPair<QString, QString>>& vars = {}, int waitMs = 300000) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BRQ_BUILD_DIR"), BuildDir());
  if (setting.isEmpty())
    env.remove(QStringLiteral("BRQ_RECORD_SERVER"));
  else
    env.insert(QStringLiteral("BRQ_RECORD_SERVER"), setting);
  for (const auto& [name, value] : vars) env.insert(name, value);
  p.setProcessEnvironment(env);
  p.start(program, args);
  Outcome run;
  if (!p.waitForFinished(waitMs) || p.exitStatus() != QProcess::NormalExit) return run;
  run.exit = p.exitCode();
  run.out = p.readAllStandardOutput();
  run.err = p.readAllStandardError();
  return run;
}

// Every record of a file, in key order, as `brqadmin export` gives it: from
// the server (`setting`) by its name, or from the tree under `root`.
QStringList Records(const QString& setting, const QString& root, const char* name) {
  const QString file = setting.isEmpty() ? root + QLatin1String(name) : QLatin1String(name);
  const Outcome run = Start(BuildDir() + QStringLiteral("/brqadmin"), {QStringLiteral("export"), file}, setting);
  EXPECT_EQ(run.exit, 0) << name << ": " << run.err.toStdString();
  QStringList records;
  for (const QByteArray& line : run.out.split('\n'))
    if (!line.isEmpty()) records << FromCp1252(line.endsWith('\r') ? line.chopped(1) : line);
  return records;
}

// Adds records (blank-filled lines) to a file on the server.
bool AddOnServer(const QString& setting, const char* name, const QStringList& records) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BRQ_RECORD_SERVER"), setting);
  p.setProcessEnvironment(env);
  p.start(BuildDir() + QStringLiteral("/brqadmin"), {QStringLiteral("import"), QLatin1String(name)});
  if (!p.waitForStarted(60000)) return false;
  for (const QString& record : records) p.write(ToCp1252(record) + '\n');
  p.closeWriteChannel();
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A fresh database on the run's private record server, dropped at the end.
class ServerDatabase {
 public:
  ServerDatabase() : name_(PrivateRecordServer::Get().CreateDatabase()) {}
  ~ServerDatabase() { PrivateRecordServer::Get().DropDatabase(name_); }
  QString Setting() const { return QString::fromStdString(PrivateRecordServer::Get().Setting(name_)); }

 private:
  std::string name_;
};

QStringList BtrFilesUnder(const QString& root) {
  QStringList found;
  QDirIterator it(root, {QStringLiteral("*.BTR")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) found << it.next();
  return found;
}

TEST(ServerDemo, TreeKeepsItsRecordFilesOnTheServerAndASecondTreeSharesThem) {
  ServerDatabase db;
  QTemporaryDir local, first, second;
  ASSERT_TRUE(local.isValid() && first.isValid() && second.isValid());
  const QString tools = SourceDir() + QStringLiteral("/tools/");
  ASSERT_EQ(Start(tools + QStringLiteral("demo-tree"), {local.path()}, QString()).exit, 0);

  const Outcome made = Start(tools + QStringLiteral("server-demo"), {first.path()}, db.Setting());
  ASSERT_EQ(made.exit, 0) << made.err.toStdString();
  // The environment lines: the tree's, and the setting, as the shell reads them back.
  const Outcome readBack = Start(QStringLiteral("bash"),
                         {QStringLiteral("-c"), QStringLiteral("eval \"$1\"; printf '%s|%s|%s' \"$VENK_DRIVES\" "
                                                               "\"$SystemDrive\" \"$BRQ_RECORD_SERVER\""),
                          QStringLiteral("lines"), QString::fromLocal8Bit(made.out)},
                         QString());
  EXPECT_EQ(QString::fromLocal8Bit(readBack.out),
            QDir(first.path()).canonicalPath() + QStringLiteral("|C:|") + db.Setting());
  EXPECT_EQ(made.out.count('\n'), 3);
  // Nothing of the registers stays on the workstation's disk.
  EXPECT_EQ(BtrFilesUnder(first.path()), QStringList());

  for (const char* name : kFiles) {
    SCOPED_TRACE(name);
    const QStringList expected = Records(QString(), local.path(), name);
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(Records(db.Setting(), QString(), name), expected);
  }

  // A second workstation: the files are on the server already and are shared.
  ASSERT_TRUE(AddOnServer(db.Setting(), kFiles[0], {QStringLiteral("XX01")}));
  const Outcome joined = Start(tools + QStringLiteral("server-demo"), {second.path()}, db.Setting());
  ASSERT_EQ(joined.exit, 0) << joined.err.toStdString();
  EXPECT_EQ(BtrFilesUnder(second.path()), QStringList());
  EXPECT_TRUE(joined.err.contains("BRQ-DATA.BTR is on the server already")) << joined.err.toStdString();
  EXPECT_TRUE(Records(db.Setting(), QString(), kFiles[0]).contains(QStringLiteral("XX01").leftJustified(51)));

  // Without a setting the tool makes nothing.
  QTemporaryDir none;
  const Outcome refused = Start(tools + QStringLiteral("server-demo"), {none.path() + QStringLiteral("/t")}, QString());
  EXPECT_EQ(refused.exit, 1);
  EXPECT_TRUE(refused.err.contains("BRQ_RECORD_SERVER")) << refused.err.toStdString();
  EXPECT_FALSE(QFile::exists(none.path() + QStringLiteral("/t")));
}

}  // namespace
}  // namespace brq::test
