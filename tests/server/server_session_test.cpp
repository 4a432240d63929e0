// One user's session in real processes, done on a demo installation whose
// record files are on the record server (tools/server-demo) and on the same
// installation on the local disk: the menu starts a register program, which
// writes a new record; then a text page, which shows its texts, has two rows
// typed (one changed, one new) and saves them with its "&OK"; then the print
// to PDF, which rewrites the records it prints; then the query, which lists
// (and so normalises) the register; and the menu hands the user back to the
// top menu. Each program is the user
// driver (tests/menu/menu_driver.cpp) running that program's real window.
// Afterwards both homes hold the same records, file for file, and showed the
// same lines.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/qcp1252.h"
#include "tests/support/demotree.h"
#include "tests/support/hangbound.h"
#include "tests/support/recordserver.h"

namespace brq::test {
namespace {

const QStringList kPrograms = {QStringLiteral("BRQMENYN"), QStringLiteral("BRQS0200"), QStringLiteral("BRQT0200"),
                               QStringLiteral("BRQU0100"), QStringLiteral("BRQF0100")};

// The user's steps, one line per program start.
const QStringList kScript = {
    QStringLiteral("BRQMENYN TxtHelp CmdS02"),
    QStringLiteral("BRQS0200 =0 =5 =träpall @Return =2 CmdKlar ?CboData CmdExit"),
    QStringLiteral("BRQMENYN CmdT02"),
    QStringLiteral("BRQT0200 ?TxtRub1_0 ?TxtRub2_0 CmdEdit =åb @Return TxtRub9_5 =fri @Return CmdKlar ?TxtRub1_0 "
                   "?TxtRub9_5 CmdExit"),
    QStringLiteral("BRQMENYN CmdU01"),
    QStringLiteral("BRQU0100 =AA00 =ZZ99 CmdKlar ~CmdExit"),
    QStringLiteral("BRQMENYN CmdF01"),
    QStringLiteral("BRQF0100 ?ListBox ?LblIndex CmdExit"),
    QStringLiteral("BRQMENYN CmdÅter"),
};

// The record files, by their names on the server, with the columns (1-based,
// inclusive) that hold the clock's date or time, which two runs need not
// share; a file whose keys hold the time is compared as a sorted list.
struct FileCase {
  const char* name;
  QList<QPair<int, int>> stamps;
  bool sorted;
};
const FileCase kFiles[] = {
    {"/D/BRQDAT/BRQ/BRQ-DATA.BTR", {{44, 51}}, false},
    {"/D/BRQDAT/BRQ/BRQ-TEXT.BTR", {{245, 252}}, false},
    {"/D/BRQDAT/SYS/SYS-SIGN.BTR", {{143, 166}}, false},
    {"/D/BRQDAT/SYS/SYS-LOGG.BTR", {{5, 16}}, true},
    {"/D/BRQDAT/FZM/FZM-LRTR.BTR", {}, false},
    {"/D/BRQDAT/GXW/GXW-KUND.BTR", {}, false},
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QProcessEnvironment HomeEnvironment(const QString& setting) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BRQ_BUILD_DIR"), BuildDir());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  if (setting.isEmpty())
    env.remove(QStringLiteral("BRQ_RECORD_SERVER"));
  else
    env.insert(QStringLiteral("BRQ_RECORD_SERVER"), setting);
  return env;
}

// A home: the demo tree, on the local disk (no setting) or with its record
// files on the server, and the session run on it.
class Home {
 public:
  explicit Home(QString setting) : setting_(std::move(setting)) {}

  bool Make(std::string& error) {
    if (!tree_.isValid() || !drive_.isValid()) return false;
    QProcess p;
    p.setProcessEnvironment(HomeEnvironment(setting_));
    p.start(SourceDir() + (setting_.isEmpty() ? QStringLiteral("/tools/demo-tree") : QStringLiteral("/tools/server-demo")),
            {tree_.path()});
    if (!p.waitForFinished(kHangBoundMs) || p.exitCode() != 0) {
      error = p.readAllStandardError().toStdString();
      return false;
    }
    if (!InstallProgramAs(tree_.path(), QStringLiteral(USER_DRIVER), kPrograms)) return false;
    QFile script(drive_.path() + QStringLiteral("/SCRIPT"));
    if (!script.open(QIODevice::WriteOnly)) return false;
    script.write((kScript.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return true;
  }

  // The session: the menu started as the top menu starts it, done when the
  // top menu's stand-in has logged its start (or the waits ran out).
  bool RunSession(std::string& error) {
    QProcess first;
    QProcessEnvironment env = HomeEnvironment(setting_);
    env.insert(QStringLiteral("BRQ_DRIVE_DIR"), drive_.path());
    first.setProcessEnvironment(env);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.setStandardErrorFile(drive_.path() + QStringLiteral("/STDERR"));
    first.start(SourceDir() + QStringLiteral("/tools/run-program"), {tree_.path(), QStringLiteral("BRQMENYN")});
    if (!first.waitForFinished(kHangBoundMs) || first.exitCode() != 0) {
      error = "the menu did not end well: " + Diagnosis();
      return false;
    }
    const QString started = tree_.path() + QStringLiteral("/C/WINVENK/STARTAS/STARTED.LOG");
    PollUntil([&] { return ReadAll(started).contains("HUVMENYN"); });
    error = Diagnosis();
    return ReadAll(started).contains("HUVMENYN");
  }

  // Every record of a file, stamps blanked.
  QStringList Records(const FileCase& file) const {
    QProcess p;
    p.setProcessEnvironment(HomeEnvironment(setting_));
    const QString name = setting_.isEmpty() ? tree_.path() + QLatin1String(file.name) : QLatin1String(file.name);
    p.start(BuildDir() + QStringLiteral("/brqadmin"), {QStringLiteral("export"), name});
    p.waitForFinished(kHangBoundMs);
    EXPECT_EQ(p.exitCode(), 0) << file.name << ": " << p.readAllStandardError().toStdString();
    QStringList records;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
      if (line.isEmpty()) continue;
      QString record = FromCp1252(line.endsWith('\r') ? line.chopped(1) : line);
      for (const auto& [from, to] : file.stamps)
        if (record.size() >= to) record.replace(from - 1, to - from + 1, QString(to - from + 1, QLatin1Char('#')));
      records << record;
    }
    if (file.sorted) records.sort();
    return records;
  }

  // What the programs showed ("?" steps), the boxes and the printouts.
  QStringList Seen() const { return QDir(drive_.path()).entryList({QStringLiteral("*.SEEN")}, QDir::Files, QDir::Name); }
  QByteArray SeenText(const QString& file) const { return ReadAll(drive_.path() + QLatin1Char('/') + file); }
  QByteArray Boxes() const { return ReadAll(drive_.path() + QStringLiteral("/BOXES")); }
  QStringList Printouts() const {
    return QDir(tree_.path() + QStringLiteral("/C/WINVENK/UTSKRIFT")).entryList({QStringLiteral("*.pdf")}, QDir::Files);
  }
  QString Tree() const { return tree_.path(); }
  std::string Diagnosis() const {
    return (Boxes() + ReadAll(drive_.path() + QStringLiteral("/STDERR")) +
            QDir(drive_.path()).entryList({QStringLiteral("*.LINK")}, QDir::Files).join(QLatin1Char(' ')).toUtf8())
        .toStdString();
  }

 private:
  QString setting_;
  QTemporaryDir tree_, drive_;
};

TEST(ServerSession, MenuRegisterTextPagePrintAndQueryLeaveTheSameRecordsAsOnTheLocalDisk) {
  const std::string database = PrivateRecordServer::Get().CreateDatabase();
  struct Drop {
    std::string name;
    ~Drop() { PrivateRecordServer::Get().DropDatabase(name); }
  } drop{database};
  Home local{QString()};
  Home server{QString::fromStdString(PrivateRecordServer::Get().Setting(database))};
  std::string error;
  ASSERT_TRUE(local.Make(error)) << error;
  ASSERT_TRUE(server.Make(error)) << error;
  ASSERT_TRUE(QDir(server.Tree() + QStringLiteral("/D/BRQDAT/BRQ")).entryList({QStringLiteral("*.BTR")}).isEmpty());

  // The untouched registers, for what the session must have changed.
  const QStringList dataBefore = local.Records(kFiles[0]);
  const QStringList textsBefore = local.Records(kFiles[1]);

  ASSERT_TRUE(local.RunSession(error)) << "local: " << error;
  ASSERT_TRUE(server.RunSession(error)) << "server: " << error;

  for (const FileCase& file : kFiles) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(server.Records(file), local.Records(file));
  }
  // The register program wrote its new record.
  const QStringList data = server.Records(kFiles[0]);
  EXPECT_NE(data, dataBefore);
  EXPECT_TRUE(std::any_of(data.begin(), data.end(), [](const QString& r) {
    return r.startsWith(QStringLiteral("PT05")) && r.contains(QStringLiteral("TRÄPALL"));
  })) << data.join(QLatin1Char('\n')).toStdString();

  // The text page saved its page: group 1's Swedish row as typed on to the
  // stored text, in the group's upper case; group 9, which had no record, with
  // its sixth language's row.
  const QStringList texts = server.Records(kFiles[1]);
  EXPECT_NE(texts, textsBefore);
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& r) {
    return r.startsWith(QStringLiteral("001FAKTURAÅB "));
  })) << texts.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& r) {
    return r.startsWith(QStringLiteral("009")) && r.mid(3 + 5 * 24, 24) == QStringLiteral("FRI").leftJustified(24);
  })) << texts.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(server.Boxes().contains("Samtliga RUBRIKER för SID-nummer '00' uppdaterade!")) << server.Diagnosis();

  // Both homes showed the same lines and boxes, and each printed to PDF.
  EXPECT_EQ(server.Seen(), local.Seen());
  EXPECT_EQ(server.Seen().size(), 3u);
  for (const QString& seen : local.Seen()) {
    SCOPED_TRACE(seen.toStdString());
    EXPECT_FALSE(local.SeenText(seen).isEmpty());
    EXPECT_EQ(server.SeenText(seen), local.SeenText(seen));
  }
  EXPECT_EQ(server.Boxes(), local.Boxes());
  EXPECT_EQ(server.Printouts().size(), 1u);
  EXPECT_EQ(local.Printouts().size(), 1u);
}

}  // namespace
}  // namespace brq::test
