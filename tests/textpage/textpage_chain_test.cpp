// The two chains as real processes on a demo installation: the first page is
// started as the menu starts it (tools/run-program writes the link record),
// "&Nästa" walks to the last page, "&ÅTER" walks back, and the menu button
// of the first page (or of the last page) starts the module menu BRQMENYN,
// which a stand-in records. The page programs are the page driver, installed
// under the page names; the built programs themselves start on the tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "programs/families/textpage/textpagesettings.h"
#include "tests/support/hangbound.h"
#include "tests/textpage/textpage_fixture.h"

namespace brq::test {
namespace {

QStringList Chain(const QString& first) {
  QStringList names;
  for (const TextPageSettings* p = FindTextPageProgram(first); p; p = FindTextPageProgram(p->nextProgram))
    names << p->program;
  return names;
}

class TextChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree.isValid());
    QString error;
    ASSERT_TRUE(MakeDemoTree(tree.path(), error)) << error.toStdString();
    programDir = RealPathOf(QStringLiteral("P:\\VENKPRG\\BRQ"));
    startedLog = RealPathOf(QStringLiteral("C:\\WINVENK\\STARTAS\\STARTED.LOG"));
    ASSERT_TRUE(Install(QStringLiteral(BRQ_BUILD_DIR_PATH "/bin/standin"), QStringLiteral("BRQMENYN")));
    script = tree.filePath(QStringLiteral("press.txt"));
    trace = tree.filePath(QStringLiteral("trace.txt"));
    qputenv("BRQ_PAGE_SCRIPT", QFile::encodeName(script));
    qputenv("BRQ_PAGE_TRACE", QFile::encodeName(trace));
  }
  bool Install(const QString& from, const QString& name) {
    const QString to = programDir + QLatin1Char('/') + name + QStringLiteral(".EXE");
    QFile::remove(to);
    return QFile::copy(from, to);
  }
  // Every page driver installed, and every page with a record: "&Nästa"
  // comes on only on a page that has one.
  void InstallDriver() {
    QStringList records;
    for (const TextPageSettings& s : TextPagePrograms()) {
      ASSERT_TRUE(Install(QStringLiteral(PAGE_DRIVER), s.program));
      if (s.pageCode != QLatin1String("00") && s.pageCode != QLatin1String("F0"))
        records << TextRecordText(s.pageCode + QLatin1Char('1'), {s.groups[0].label}, QString(),
                                  QStringLiteral("20221016"));
    }
    ASSERT_TRUE(ImportTextRecords(records));
  }
  void WriteScript(const QStringList& presses) {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(presses.join(QLatin1Char('\n')).toUtf8() + '\n');
  }
  // tools/run-program DIR NAME as the menu would start the page. The pages
  // it hands over to outlive it: their output goes to a file, not to a pipe
  // that closes when the first page ends.
  int RunFromMenu(const QString& program) {
    QProcess p;
    p.setStandardOutputFile(tree.filePath(QStringLiteral("output.txt")), QIODevice::Append);
    p.setStandardErrorFile(tree.filePath(QStringLiteral("output.txt")), QIODevice::Append);
    p.start(QStringLiteral(BRQ_SOURCE_DIR_PATH "/tools/run-program"), {tree.path(), program});
    if (!p.waitForFinished(kHangBoundMs) || p.exitStatus() != QProcess::NormalExit) return -1;
    return p.exitCode();
  }
  static QString ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // Waits until the menu stand-in has recorded its start (the pages before
  // it are processes of their own, which tell this one nothing).
  bool WaitForMenu() {
    return PollUntil([&] { return ReadFile(startedLog).contains(QLatin1String("BRQMENYN")); });
  }

  void WalkForthAndBack(const QString& first) {
    SCOPED_TRACE(first.toStdString());
    QFile::remove(startedLog);
    QFile::remove(trace);
    const QStringList pages = Chain(first);
    ASSERT_EQ(pages.size(), first == QLatin1String("BRQT0200") ? 12 : 6);
    QStringList presses, expected;
    for (int i = 0; i + 1 < pages.size(); ++i) {
      presses << QStringLiteral("CmdNext");
      expected << pages.at(i) + QStringLiteral(" CmdNext 0");
    }
    for (int i = int(pages.size()) - 1; i > 0; --i) {
      presses << QStringLiteral("CmdExit");
      expected << pages.at(i) + QStringLiteral(" CmdExit 0");
    }
    presses << QStringLiteral("CmdExit");  // "MEN&YN" of the first page
    expected << first + QStringLiteral(" CmdExit 0");
    WriteScript(presses);
    EXPECT_EQ(RunFromMenu(first), 0);
    ASSERT_TRUE(WaitForMenu()) << ReadFile(trace).toStdString();
    EXPECT_EQ(ReadFile(trace).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    EXPECT_EQ(ReadFile(startedLog), QStringLiteral("BRQMENYN\r\n"));
    // The menu is handed the link record of the chain: the first page as the
    // caller and as the program the menu started, the user of the start.
    const QString link = ReadFile(tree.filePath(QStringLiteral("C/WINVENK/STARTAS/BRQMENYN.LINK")));
    const QStringList lines = link.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4) << link.toStdString();
    EXPECT_EQ(lines.at(0).mid(18, 16), first + QStringLiteral("BRQMENYN"));
    EXPECT_TRUE(lines.at(3).startsWith(first)) << lines.at(3).toStdString();
    EXPECT_FALSE(QFile::exists(RealPathOf(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT"))));
  }

  void WalkToTheLastPagesMenu(const QString& first) {
    SCOPED_TRACE(first.toStdString());
    QFile::remove(startedLog);
    QFile::remove(trace);
    const QStringList pages = Chain(first);
    QStringList presses;
    for (int i = 0; i + 1 < pages.size(); ++i) presses << QStringLiteral("CmdNext");
    presses << QStringLiteral("CmdMeny");
    WriteScript(presses);
    EXPECT_EQ(RunFromMenu(first), 0);
    ASSERT_TRUE(WaitForMenu()) << ReadFile(trace).toStdString();
    const QStringList lines = ReadFile(trace).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), pages.size());
    EXPECT_EQ(lines.last(), pages.last() + QStringLiteral(" CmdMeny 0"));
    EXPECT_EQ(ReadFile(startedLog), QStringLiteral("BRQMENYN\r\n"));
  }

  QTemporaryDir tree;
  QString programDir, startedLog, script, trace;
};

TEST_F(TextChainTest, DocumentTextsNextWalksToTheLastPageBackToTheFirstAndItsMenuButtonStartsTheMenu) {
  InstallDriver();
  WalkForthAndBack(QStringLiteral("BRQT0200"));
}

TEST_F(TextChainTest, WebOrderTextsNextWalksToTheLastPageBackToTheFirstAndItsMenuButtonStartsTheMenu) {
  InstallDriver();
  WalkForthAndBack(QStringLiteral("BRQT0300"));
}

TEST_F(TextChainTest, TheMenuButtonOfTheLastPageReturnsToTheMenu) {
  InstallDriver();
  WalkToTheLastPagesMenu(QStringLiteral("BRQT0200"));
  WalkToTheLastPagesMenu(QStringLiteral("BRQT0300"));
}

TEST_F(TextChainTest, TheBuiltPageProgramsAreInstalledAndStartAsTheMenuStartsThem) {
  // Every page is its own executable in the tree; the first page of one chain
  // and the last of the other finish their start-up on the link record the
  // menu writes and save their window (the screenshot hook), then end.
  for (const TextPageSettings& s : TextPagePrograms())
    EXPECT_TRUE(QFileInfo(programDir + QLatin1Char('/') + s.program + QStringLiteral(".EXE")).isExecutable())
        << s.program.toStdString();
  for (const QString& program : {QStringLiteral("BRQT0200"), QStringLiteral("BRQT0305")}) {
    SCOPED_TRACE(program.toStdString());
    const QString png = tree.filePath(program + QStringLiteral(".png"));
    EXPECT_EQ(RunTool(QStringLiteral("screenshot"), {tree.path(), program, png}), 0);
    EXPECT_TRUE(QFile::exists(png));
  }
}

}  // namespace
}  // namespace brq::test
