// A demo installation whose record files live on the record server
// (tools/server-demo), beside the same installation on the local disk: the
// tree the tool makes, a second workstation's tree sharing its registers,
// and a user's session in real processes (the menu, a register program, a
// text page, the print and the query) done in both homes, whose record files
// are then exported and compared; and a whole installation copied to the
// server and back with `brqadmin copy-all`.
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/qcp1252.h"
#include "tests/support/demotree.h"
#include "tests/support/hangbound.h"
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
          const QList<QPair<QString, QString>>& vars = {}) {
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
  if (!p.waitForFinished(kHangBoundMs) || p.exitStatus() != QProcess::NormalExit) return run;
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
  if (!p.waitForStarted(kHangBoundMs)) return false;
  for (const QString& record : records) p.write(ToCp1252(record) + '\n');
  p.closeWriteChannel();
  return p.waitForFinished(kHangBoundMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A fresh database on the run's private record server, dropped at the end.
class ServerDatabase {
 public:
  ServerDatabase() : name_(PrivateRecordServer::Get().CreateDatabase()) {}
  ~ServerDatabase() { PrivateRecordServer::Get().DropDatabase(name_); }
  QString Setting() const { return QString::fromStdString(PrivateRecordServer::Get().Setting(name_)); }
  // Runs SQL in it as the server's superuser; "" or the error.
  std::string Exec(const QString& sql) const { return PrivateRecordServer::Get().Exec(name_, sql.toStdString()); }

 private:
  std::string name_;
};

QStringList BtrFilesUnder(const QString& root) {
  QStringList found;
  QDirIterator it(root, {QStringLiteral("*.BTR")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) found << it.next();
  return found;
}

// The record files under a drive root and what the engine keeps beside each
// (its lock file, SQLite's -wal and -shm).
QStringList RecordFilesAndSidecarsUnder(const QString& root) {
  QStringList found;
  QDirIterator it(root, {QStringLiteral("*.BTR"), QStringLiteral("*.BTR.lck"), QStringLiteral("*.BTR-wal"),
                         QStringLiteral("*.BTR-shm")},
                  QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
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
  // Nothing of the registers stays on the workstation's disk, their lock
  // files neither, while the rest of the tree does.
  const QStringList left = RecordFilesAndSidecarsUnder(first.path());
  EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(QFileInfo::exists(first.path() + QStringLiteral("/C/WINVENK/SYSTEM/DISKUNIT.DAT")));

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
  const QStringList leftBySecond = RecordFilesAndSidecarsUnder(second.path());
  EXPECT_TRUE(leftBySecond.isEmpty()) << leftBySecond.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(joined.err.contains("BRQ-DATA.BTR is on the server already")) << joined.err.toStdString();
  EXPECT_TRUE(Records(db.Setting(), QString(), kFiles[0]).contains(QStringLiteral("XX01").leftJustified(51)));

  // Without a setting the tool makes nothing.
  QTemporaryDir none;
  const Outcome refused = Start(tools + QStringLiteral("server-demo"), {none.path() + QStringLiteral("/t")}, QString());
  EXPECT_EQ(refused.exit, 1);
  EXPECT_TRUE(refused.err.contains("BRQ_RECORD_SERVER")) << refused.err.toStdString();
  EXPECT_FALSE(QFile::exists(none.path() + QStringLiteral("/t")));
}

// A workstation's tree behind a linked drive root: its record files are
// removed behind the link too. Made again, the tree is left as it is unless
// --fresh says that it is to be replaced (what its user made there goes, the
// registers on the server stay).
TEST(ServerDemo, ATreeBehindALinkKeepsNoRecordFilesAndIsReplacedOnlyWhenToldSo) {
  ServerDatabase db;
  QTemporaryDir outer;
  ASSERT_TRUE(outer.isValid());
  const QString disk = outer.path() + QStringLiteral("/disk"), link = outer.path() + QStringLiteral("/ws");
  ASSERT_TRUE(QDir().mkpath(disk) && QFile::link(disk, link));
  const QString tools = SourceDir() + QStringLiteral("/tools/");
  const QString serverDemo = tools + QStringLiteral("server-demo");

  const Outcome made = Start(serverDemo, {link}, db.Setting());
  ASSERT_EQ(made.exit, 0) << made.err.toStdString();
  QStringList left = RecordFilesAndSidecarsUnder(disk);
  EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(QFileInfo::exists(disk + QStringLiteral("/C/WINVENK/SYSTEM/DISKUNIT.DAT")));
  ASSERT_TRUE(AddOnServer(db.Setting(), kFiles[0], {QStringLiteral("XX01")}));
  const QString printout = disk + QStringLiteral("/C/WINVENK/PRINTOUT.PDF");
  {
    QFile f(printout);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine\n");
  }

  const Outcome again = Start(serverDemo, {link}, db.Setting());
  EXPECT_EQ(again.exit, 1);
  EXPECT_EQ(QString::fromLocal8Bit(again.err),
            QStringLiteral("server-demo: %1 holds a demo tree already: it is left as it is.\n"
                           "  %2server-demo %1 --fresh  replaces it with a new workstation tree: its files go, the "
                           "registers on the server stay\n"
                           "  %2demo-tree %1 --keep   installs the programs of this build into it and keeps its files\n")
                .arg(link, tools));
  EXPECT_TRUE(again.out.isEmpty());
  EXPECT_EQ(ReadAll(printout), QByteArray("mine\n"));

  const Outcome fresh = Start(serverDemo, {link, QStringLiteral("--fresh")}, db.Setting());
  ASSERT_EQ(fresh.exit, 0) << fresh.err.toStdString();
  EXPECT_TRUE(fresh.err.contains(
      QStringLiteral("demo-tree: replaced the demo tree in %1: 0 record files and").arg(link).toLocal8Bit()))
      << fresh.err.toStdString();
  EXPECT_EQ(made.out, fresh.out);
  EXPECT_FALSE(QFileInfo::exists(printout));
  left = RecordFilesAndSidecarsUnder(disk);
  EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(Records(db.Setting(), QString(), kFiles[0]).contains(QStringLiteral("XX01").leftJustified(51)));
}

// A workstation's tree made anew leaves what its drive root holds beside the
// drive folders, as copy-all does: a link there (to a backup of record files,
// say) leads to no drive, and nothing behind it goes; a link that leads back
// into the tree stops nothing.
TEST(ServerDemo, AFreshTreeRemovesNothingBehindALinkBesideItsDriveFolders) {
  ServerDatabase db;
  QTemporaryDir outer;
  ASSERT_TRUE(outer.isValid());
  const QString ws = outer.path() + QStringLiteral("/ws1"), backup = outer.path() + QStringLiteral("/backup");
  const QString tools = SourceDir() + QStringLiteral("/tools/");
  ASSERT_EQ(Start(tools + QStringLiteral("demo-tree"), {backup}, QString()).exit, 0);
  QStringList kept = RecordFilesAndSidecarsUnder(backup);
  kept.sort();
  ASSERT_EQ(kept.size(), 12);  // the six files, each with its lock file
  const Outcome made = Start(tools + QStringLiteral("server-demo"), {ws}, db.Setting());
  ASSERT_EQ(made.exit, 0) << made.err.toStdString();
  ASSERT_TRUE(QFile::link(backup, ws + QStringLiteral("/backup")));
  ASSERT_TRUE(QFile::link(ws, ws + QStringLiteral("/loop")));

  const Outcome fresh = Start(tools + QStringLiteral("server-demo"), {ws, QStringLiteral("--fresh")}, db.Setting());
  EXPECT_EQ(fresh.exit, 0) << fresh.err.toStdString();
  QStringList left = RecordFilesAndSidecarsUnder(backup);
  left.sort();
  EXPECT_EQ(left.join(QLatin1Char('\n')).toStdString(), kept.join(QLatin1Char('\n')).toStdString());
  EXPECT_TRUE(QFileInfo(ws + QStringLiteral("/backup")).isSymLink());
  EXPECT_TRUE(QFileInfo(ws + QStringLiteral("/loop")).isSymLink());
  left = RecordFilesAndSidecarsUnder(ws);
  EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(QFileInfo::exists(ws + QStringLiteral("/C/WINVENK/SYSTEM/DISKUNIT.DAT")));
}

// The tree's record files are removed only after a copy-all that ended by
// itself, each file copied or, where the server holds one of its name
// already, left as it is there: a copy-all ended by a signal, or one that
// named a file for another reason, has not put every file on the server,
// whatever it said before. (A brqadmin of a build of the test's own that
// says what each row says, and ends as it says; the rest of the build as it
// is.)
TEST(ServerDemo, RemovesTheRecordFilesOnlyAfterACopyAllThatEndedByItselfLeavingOnlyFilesThere) {
  ServerDatabase db;
  const QString leftAsItIs = QStringLiteral(
      "echo \"brqadmin: /D/BRQDAT/BRQ/BRQ-DATA.BTR is on the server already; left as it is; its records differ from"
      " the local file's\" >&2");
  const struct {
    const char* name;
    QString copyAll;
    int exit;
    bool removed;
  } cases[] = {
      {"ended by a signal", leftAsItIs + QStringLiteral("; kill -9 $$"), 1, false},
      {"another file not copied",
       leftAsItIs + QStringLiteral("; echo 'brqadmin: /D/BRQDAT/SYS/SYS-LOGG.BTR: the file is busy; not copied' >&2;"
                                   " exit 1"),
       1, false},
      {"ended by itself", leftAsItIs + QStringLiteral("; exit 1"), 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir build, outer;
    ASSERT_TRUE(build.isValid() && outer.isValid());
    ASSERT_TRUE(QFile::link(BuildDir() + QStringLiteral("/bin"), build.path() + QStringLiteral("/bin")));
    const QString admin = build.path() + QStringLiteral("/brqadmin");
    {
      QFile script(admin);
      ASSERT_TRUE(script.open(QIODevice::WriteOnly));
      script.write(QStringLiteral("#!/bin/sh\nif [ \"$1\" = copy-all ]; then %1; fi\nexec '%2/brqadmin' \"$@\"\n")
                       .arg(c.copyAll, BuildDir())
                       .toUtf8());
    }
    ASSERT_TRUE(QFile::setPermissions(admin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString ws = outer.path() + QStringLiteral("/ws");
    const Outcome made = Start(SourceDir() + QStringLiteral("/tools/server-demo"), {ws}, db.Setting(),
                               {{QStringLiteral("BRQ_BUILD_DIR"), build.path()}});
    EXPECT_EQ(made.exit, c.exit) << made.err.toStdString();
    EXPECT_EQ(RecordFilesAndSidecarsUnder(ws).size(), c.removed ? 0 : 12) << made.err.toStdString();
    if (!c.removed) {
      EXPECT_TRUE(made.err.endsWith(QStringLiteral("could not all be copied to the server; nothing was removed\n")
                                        .toUtf8()))
          << made.err.toStdString();
    }
  }
}

// What `brqadmin` answers with the record server `setting` in force.
Outcome Admin(const QStringList& args, const QString& setting) {
  return Start(BuildDir() + QStringLiteral("/brqadmin"), args, setting);
}

// The names of the record files under a drive root, as the server names
// them (the path from the drive letter on).
QStringList NamesUnder(const QString& root) {
  QStringList names;
  for (const QString& file : BtrFilesUnder(root)) names << file.mid(root.size());
  names.sort();
  return names;
}

QStringList DemoNames() {
  QStringList names;
  for (const char* name : kFiles) names << QLatin1String(name);
  names.sort();
  return names;
}

TEST(CopyAll, ADemoTreeGoesToTheServerAndBackFileForFile) {
  ServerDatabase db;
  QTemporaryDir local, back;
  ASSERT_TRUE(local.isValid() && back.isValid());
  ASSERT_EQ(Start(SourceDir() + QStringLiteral("/tools/demo-tree"), {local.path()}, QString()).exit, 0);
  const QStringList names = NamesUnder(local.path());
  ASSERT_EQ(names, DemoNames());

  const Outcome there = Admin({QStringLiteral("copy-all"), local.path(), QStringLiteral("server:")}, db.Setting());
  ASSERT_EQ(there.exit, 0) << there.err.toStdString();
  EXPECT_TRUE(there.err.isEmpty()) << there.err.toStdString();
  // Each file reported as it went, then the summary.
  const QStringList reported = QString::fromUtf8(there.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(reported.size(), names.size() + 1) << there.out.toStdString();
  for (int i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(reported[i].startsWith(names[i] + QStringLiteral(": ")) && reported[i].endsWith(QStringLiteral(" copied")))
        << reported[i].toStdString();
  }
  EXPECT_EQ(reported.last(), QStringLiteral("6 files copied"));

  // Back from the server to a folder that is not there yet: it is made, and
  // the drive folders in it, all of it for the eyes of the user who copies
  // only (as a dump is), whatever the umask.
  const QString backRoot = back.path() + QStringLiteral("/made/here");
  const mode_t saved = ::umask(022);
  const Outcome home = Admin({QStringLiteral("copy-all"), QStringLiteral("server:"), backRoot}, db.Setting());
  ::umask(saved);
  ASSERT_EQ(home.exit, 0) << home.err.toStdString();
  EXPECT_TRUE(home.out.endsWith("\n6 files copied\n")) << home.out.toStdString();
  EXPECT_EQ(NamesUnder(backRoot), names);
  QStringList made{back.path() + QStringLiteral("/made")};
  QDirIterator it(made.first(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) made << it.next();
  std::string modes, ownerOnly;
  for (const QString& path : made) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    const QString under = path.mid(back.path().size());
    modes += QStringLiteral("%1 %2\n").arg(under).arg(st.st_mode & 07777, 0, 8).toStdString();
    ownerOnly += QStringLiteral("%1 %2\n").arg(under).arg(S_ISDIR(st.st_mode) ? 0700 : 0600, 0, 8).toStdString();
  }
  EXPECT_EQ(modes, ownerOnly);
  EXPECT_GT(made.size(), names.size() + 2);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray file = name.toUtf8();
    const QStringList expected = Records(QString(), local.path(), file.constData());
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(Records(db.Setting(), QString(), file.constData()), expected);
    EXPECT_EQ(Records(QString(), backRoot, file.constData()), expected);
    EXPECT_EQ(Admin({QStringLiteral("stat"), backRoot + name}, QString()).out,
              Admin({QStringLiteral("stat"), local.path() + name}, QString()).out);
  }
}

TEST(CopyAll, AFileWhoseTargetExistsIsNotCopiedAndTheOthersAre) {
  ServerDatabase db;
  QTemporaryDir local, back;
  ASSERT_TRUE(local.isValid() && back.isValid());
  ASSERT_EQ(Start(SourceDir() + QStringLiteral("/tools/demo-tree"), {local.path()}, QString()).exit, 0);
  const QString data = QLatin1String(kFiles[0]);
  const QStringList localData = Records(QString(), local.path(), kFiles[0]);
  // The register is on the server already, with a record of its own.
  ASSERT_EQ(Admin({QStringLiteral("copy"), local.path() + data, QStringLiteral("server:") + data}, db.Setting()).exit, 0);
  ASSERT_TRUE(AddOnServer(db.Setting(), kFiles[0], {QStringLiteral("XX01")}));
  const QStringList held = Records(db.Setting(), QString(), kFiles[0]);
  ASSERT_NE(held, localData);

  Outcome r = Admin({QStringLiteral("copy-all"), local.path(), QStringLiteral("server:")}, db.Setting());
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: /D/BRQDAT/BRQ/BRQ-DATA.BTR is on the server already; its records differ from the local"
                   " file's; not copied\n");
  EXPECT_TRUE(r.out.endsWith("\n5 files copied, 1 not copied\n")) << r.out.toStdString();
  EXPECT_EQ(Records(db.Setting(), QString(), kFiles[0]), held) << "never over a file";
  for (const char* name : kFiles) {
    SCOPED_TRACE(name);
    if (QLatin1String(name) == data) continue;
    EXPECT_EQ(Records(db.Setting(), QString(), name), Records(QString(), local.path(), name));
  }

  // Asked to keep what is there: every file is, and is left as it is; the
  // others hold what the local files hold, the register does not.
  r = Admin({QStringLiteral("copy-all"), QStringLiteral("--keep-existing"), local.path(), QStringLiteral("server:")},
            db.Setting());
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "brqadmin: /D/BRQDAT/BRQ/BRQ-DATA.BTR is on the server already; left as it is; its records differ"
                   " from the local file's\n");
  EXPECT_TRUE(r.out.startsWith("/D/BRQDAT/BRQ/BRQ-TEXT.BTR is on the server already, with the same "))
      << r.out.toStdString();
  EXPECT_TRUE(r.out.endsWith("\n0 files copied, 5 on the server already, 1 not copied\n")) << r.out.toStdString();
  EXPECT_EQ(Records(db.Setting(), QString(), kFiles[0]), held);

  // Back to the disk: a file there, even one that is not a record file, stays as it is.
  const QString mine = back.path() + QStringLiteral("/D/BRQDAT/SYS/SYS-LOGG.BTR");
  ASSERT_TRUE(QDir().mkpath(back.path() + QStringLiteral("/D/BRQDAT/SYS")));
  {
    QFile f(mine);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine\n");
  }
  r = Admin({QStringLiteral("copy-all"), QStringLiteral("server:"), back.path()}, db.Setting());
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(QString::fromUtf8(r.err),
            QStringLiteral("brqadmin: %1 exists already; not a record file: its first bytes are no database"
                           " header; not copied\n")
                .arg(mine));
  EXPECT_TRUE(r.out.endsWith("\n5 files copied, 1 not copied\n")) << r.out.toStdString();
  EXPECT_EQ(ReadAll(mine), QByteArray("mine\n"));
  EXPECT_EQ(Records(QString(), back.path(), kFiles[0]), held);
  EXPECT_EQ(NamesUnder(back.path()), DemoNames());
}

// Names no logical path gives: they would lie outside the drive root, or where
// no program can reach them.
struct BadName {
  QString name;
  QByteArray shown;  // as the refusal shows it
};
const BadName kBadNames[] = {
    {QStringLiteral("/D/../../ESC.BTR"), "/D/../../ESC.BTR"},
    {QStringLiteral("/D/DAT/../../../ESC.BTR"), "/D/DAT/../../../ESC.BTR"},
    {QStringLiteral("/D/./ESC.BTR"), "/D/./ESC.BTR"},
    {QStringLiteral("/D//ESC.BTR"), "/D//ESC.BTR"},
    {QStringLiteral("/D/DAT\\..\\..\\ESC.BTR"), "/D/DAT\\..\\..\\ESC.BTR"},
    {QStringLiteral("/D/DAT /ESC.BTR"), "/D/DAT /ESC.BTR"},
    {QStringLiteral("/D/DAT/\u0001ESC.BTR"), "/D/DAT/\\x01ESC.BTR"},
    {QStringLiteral("/D/DAT/\u0100ESC.BTR"), "/D/DAT/\xC4\x80" "ESC.BTR"},
    {QStringLiteral("/d/ESC.BTR"), "/d/ESC.BTR"},
    {QStringLiteral("/tmp/ESC.BTR"), "/tmp/ESC.BTR"},
};

TEST(CopyAll, ANameThatWouldLeaveTheRootIsRefused) {
  ServerDatabase db;
  QTemporaryDir outer;
  ASSERT_TRUE(outer.isValid());
  const QString root = outer.path() + QStringLiteral("/a/b");
  ASSERT_TRUE(QDir().mkpath(root));
  const QStringList create = {QStringLiteral("--record-length"), QStringLiteral("6"), QStringLiteral("--key-length"),
                              QStringLiteral("2")};
  // Names no program can open are never made by the admin tool; a catalog
  // changed by hand (or made by an earlier version) may hold them.
  for (std::size_t i = 0; i < std::size(kBadNames); ++i) {
    const QString made = QStringLiteral("/D/DAT/BAD%1.BTR").arg(i);
    ASSERT_EQ(Admin(QStringList{QStringLiteral("create"), made} + create, db.Setting()).exit, 0);
    const QString rename = QStringLiteral("UPDATE brq_file SET name = $n$%1$n$ WHERE name = '%2'");
    ASSERT_EQ(db.Exec(rename.arg(kBadNames[i].name, made)), "") << kBadNames[i].shown.data();
  }
  ASSERT_EQ(Admin(QStringList{QStringLiteral("create"), QStringLiteral("/D/DAT/GOOD.BTR")} + create, db.Setting()).exit, 0);
  ASSERT_TRUE(AddOnServer(db.Setting(), "/D/DAT/GOOD.BTR", {QStringLiteral("AA 1")}));

  const Outcome r = Admin({QStringLiteral("copy-all"), QStringLiteral("server:"), root}, db.Setting());
  EXPECT_EQ(r.exit, 1);
  for (const BadName& bad : kBadNames) {
    EXPECT_TRUE(r.err.contains("brqadmin: " + bad.shown + ": refused, no logical path gives this name; not copied\n"))
        << bad.shown.data() << "\n" << r.err.toStdString();
  }
  EXPECT_EQ(static_cast<std::size_t>(r.err.count('\n')), std::size(kBadNames));
  EXPECT_EQ(r.out, "/D/DAT/GOOD.BTR: 1 record copied\n1 file copied, 10 not copied\n");
  // Nothing was written but the good file (and its lock sidecar).
  QDirIterator it(outer.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    EXPECT_TRUE(file.startsWith(root + QStringLiteral("/D/DAT/GOOD.BTR"))) << file.toStdString();
  }
  EXPECT_EQ(Records(QString(), root, "/D/DAT/GOOD.BTR"), QStringList{QStringLiteral("AA 1  ")});

  // From the disk the same: a file in a folder whose name ends in a blank is
  // one no program opens.
  QTemporaryDir tree;
  ASSERT_TRUE(tree.isValid());
  ASSERT_TRUE(QDir().mkpath(tree.path() + QStringLiteral("/D/DAT ")));
  ASSERT_TRUE(QDir().mkpath(tree.path() + QStringLiteral("/D/NEW")));
  for (const QString& file : {QStringLiteral("/D/DAT /ODD.BTR"), QStringLiteral("/D/NEW/NEW.BTR")})
    ASSERT_EQ(Admin(QStringList{QStringLiteral("create"), tree.path() + file} + create, QString()).exit, 0);
  const Outcome up = Admin({QStringLiteral("copy-all"), tree.path(), QStringLiteral("server:")}, db.Setting());
  EXPECT_EQ(up.exit, 1);
  EXPECT_EQ(up.err, "brqadmin: /D/DAT /ODD.BTR: refused, no logical path gives this name; not copied\n");
  EXPECT_EQ(up.out, "/D/NEW/NEW.BTR: 0 records copied\n1 file copied, 1 not copied\n");
  EXPECT_EQ(Admin({QStringLiteral("stat"), QStringLiteral("/D/DAT /ODD.BTR")}, db.Setting()).exit, 1);
}

// A drive folder under ROOT (or a folder in one) that is a symbolic link
// leads outside ROOT: the way back never writes through it.
TEST(CopyAll, TheWayBackNeverWritesThroughALink) {
  ServerDatabase db;
  QTemporaryDir outer;
  ASSERT_TRUE(outer.isValid());
  const QString root = outer.path() + QStringLiteral("/root"), outside = outer.path() + QStringLiteral("/outside");
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/W")) && QDir().mkpath(outside));
  ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/D")));
  ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/W/X")));
  const QStringList create = {QStringLiteral("--record-length"), QStringLiteral("6"), QStringLiteral("--key-length"),
                              QStringLiteral("2")};
  for (const char* name : {"/D/DAT/A.BTR", "/W/X/B.BTR", "/C/OK.BTR"})
    ASSERT_EQ(Admin(QStringList{QStringLiteral("create"), QLatin1String(name)} + create, db.Setting()).exit, 0);

  const Outcome r = Admin({QStringLiteral("copy-all"), QStringLiteral("server:"), root}, db.Setting());
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(QString::fromUtf8(r.err),
            QStringLiteral("brqadmin: /D/DAT/A.BTR: %1/D: a symbolic link or not a folder (a copy is written inside"
                           " ROOT only); not copied\n"
                           "brqadmin: /W/X/B.BTR: %1/W/X: a symbolic link or not a folder (a copy is written inside"
                           " ROOT only); not copied\n")
                .arg(root));
  EXPECT_EQ(r.out, "/C/OK.BTR: 0 records copied\n1 file copied, 2 not copied\n");
  EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST(CopyAll, NothingIsDoneWithoutAServerOrADriveRootAndDriveFoldersWithoutFilesAreNothingToCopy) {
  ServerDatabase db;
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  const QString missing = empty.path() + QStringLiteral("/NO"), server = QStringLiteral("server:");
  const struct {
    QStringList args;
    QString setting;
    QString message;
  } cases[] = {
      {{empty.path(), server}, QString(), QStringLiteral("no record server is set (BRQ_RECORD_SERVER)")},
      {{missing, server}, db.Setting(), missing + QStringLiteral(": not a folder")},
      {{server, missing}, db.Setting(), QStringLiteral("the record server holds no record files")},
      {{empty.path(), server}, db.Setting(), empty.path() + QStringLiteral(": no drive folders (A to Z) in it")},
      {{server, empty.path()}, db.Setting(), QStringLiteral("the record server holds no record files")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    const Outcome r = Admin(QStringList{QStringLiteral("copy-all")} + c.args, c.setting);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("brqadmin: ") + c.message + QLatin1Char('\n'));
    EXPECT_TRUE(r.out.isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(missing));

  // Drive folders without a record file (a copy run again once the removal
  // has taken them all): nothing to copy, and everything is on the server.
  ASSERT_TRUE(QDir().mkpath(empty.path() + QStringLiteral("/D/BRQDAT")));
  const Outcome again = Admin({QStringLiteral("copy-all"), empty.path(), server}, db.Setting());
  EXPECT_EQ(again.exit, 0) << again.err.toStdString();
  EXPECT_EQ(QString::fromUtf8(again.out),
            empty.path() + QStringLiteral(": no record files in its drive folders: nothing to copy\n"));
  EXPECT_TRUE(again.err.isEmpty());
}

}  // namespace
}  // namespace brq::test
