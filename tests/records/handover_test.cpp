// The hand-over on a demo installation with real processes: the suite's
// stand-ins record what was started and copy the link record and clipboard
// file they were handed. The launcher starts each program and waits for it.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "records/records_fixture.h"
#include "tests/support/demotree.h"
#include "tests/support/hangbound.h"
#include "sub/helpclose.h"
#include "sub/progload.h"

namespace brq::test {
namespace {

const QString kPara = QStringLiteral("\r\n\r\n");

// Starts the program for real and waits until it has ended.
class WaitingLauncher : public ProcessLauncher {
 public:
  bool StartDetached(const QString& program, const QStringList& arguments) override {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(kHangBoundMs)) return false;
    p.waitForFinished(kHangBoundMs);
    return true;
  }
};

// A clipboard that loses what it is given.
class LosingClipboard : public Clipboard {
 public:
  void Clear() override {}
  void SetText(const QString&) override {}
  QString Text() override { return {}; }
};

// A window whose exit button returns to the menu, as MEN&YN does.
class MenuExitWindow : public TestWindow {
 public:
  void CmdExit_Click() override {
    ++exitClicks;
    CloseAllChannels();
    ExitCode = QStringLiteral("H");
    ReturnToMenu();
  }
};

class HandOverTest : public ::testing::Test {
 protected:
  // The demo tree (made once per build, copied here), with stand-ins for the
  // programs of the module the tests start.
  static void SetUpTestSuite() {
    tree_ = new QTemporaryDir;
    QString error;
    ASSERT_TRUE(MakeDemoTree(Root(), error)) << error.toStdString();
    for (const char* name : {"BRQMENYN", "BRQX0001"}) {
      const QString target = Root() + QStringLiteral("/P/VENKPRG/BRQ/") + QLatin1String(name) + QStringLiteral(".EXE");
      QFile::remove(target);
      ASSERT_TRUE(QFile::copy(BuildDir() + QStringLiteral("/bin/standin"), target));
      QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  static QString Root() { return tree_->path() + QStringLiteral("/drives"); }

  void SetUp() override {
    savedDrives_ = qgetenv("VENK_DRIVES");
    qputenv("VENK_DRIVES", QFile::encodeName(Root()));
    qputenv("SystemDrive", "C:");
    QDir startas(Root() + QStringLiteral("/C/WINVENK/STARTAS"));
    for (const QString& f : startas.entryList({"STARTED.LOG", "*.LINK", "*.CLIP", "*.HELP"}, QDir::Files)) startas.remove(f);
    QFile::remove(Real(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT")));
    seams_ = std::make_unique<TestSeams>();
    SetLauncher(&launcher_);
    window_ = std::make_unique<MenuExitWindow>();
    SetProgramNameFrom(QStringLiteral("/p/BRQV0300.EXE"));
    InitGlobals();
    Link = EmptyLinkRecord();
    qint16 result = 9;
    ReadDiskUnits(result);
    ASSERT_EQ(result, 0);
    ResetEngineOfTest();
    ClearRecordLayer();
    UserSign = QStringLiteral("BJÖR");
    BaseCaption = QStringLiteral("BRQV0300 · BJÖR · 2022-10-16");
    ChainFlag = QStringLiteral("J");
    StartMode = QStringLiteral("P");
    ReturnProgram = QString(8, QLatin1Char(' '));
  }
  void TearDown() override {
    TextClose(0);
    window_.reset();
    SetLauncher(nullptr);
    seams_.reset();
    if (savedDrives_.isNull())
      qunsetenv("VENK_DRIVES");
    else
      qputenv("VENK_DRIVES", savedDrives_);
  }

  static QString Real(const QString& logical) { return RealPath(logical).value_or(QString()); }
  static QByteArray ReadAll(const QString& logical) {
    QFile f(Real(logical));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static QStringList Started() {
    return QString::fromLatin1(ReadAll(QStringLiteral("C:\\WINVENK\\STARTAS\\STARTED.LOG")))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
        .replaceInStrings(QStringLiteral("\n"), QString());
  }
  // The link record a stand-in was handed, one line each.
  static QStringList Handed(const QString& name) {
    return FromCp1252(ReadAll(QStringLiteral("C:\\WINVENK\\STARTAS\\") + name + QStringLiteral(".LINK")))
        .split(QStringLiteral("\r\n"));
  }
  static bool LinkFileLeft() { return QFile::exists(Real(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT"))); }

  static QTemporaryDir* tree_;
  QByteArray savedDrives_;
  WaitingLauncher launcher_;
  std::unique_ptr<TestSeams> seams_;
  std::unique_ptr<MenuExitWindow> window_;
};

QTemporaryDir* HandOverTest::tree_ = nullptr;

QStringList StartedLines(const QStringList& raw) {
  QStringList out;
  for (const QString& l : raw)
    for (const QString& part : l.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out << part.trimmed();
  return out;
}

TEST_F(HandOverTest, TheExitCodeChoosesTheNextProgramAndTheLinkRecordGoesWithIt) {
  struct Case {
    QString exitCode;
    QString target;      // TargetProgram before the hand-over
    QString mode;        // StartMode before
    QString started;
    QString system;
  };
  const Case cases[] = {
      {"H", "BRQX0001", "P", "BRQMENYN", "BRQ"}, {"T", "BRQX0001", "P", "BRQTOOLS", "BRQ"},
      {"U", "BRQX0001", "P", "BRQ00000", "BRQ"}, {"X", "BRQX0001", "P", "BRQX0001", "BRQ"},
      {"H", "HUVMENYN", "S", "HUVMENYN", "HUV"}, {"H", "GRINDVAK", "S", "GRINDVAK", "QAV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.started.toStdString() + " " + c.exitCode.toStdString());
    QFile::remove(Real(QStringLiteral("C:\\WINVENK\\STARTAS\\STARTED.LOG")));
    ChainFlag = QStringLiteral("J");
    ExitCode = c.exitCode;
    TargetProgram = c.target;
    StartMode = c.mode;
    LinkParameter = QStringLiteral("PARAMETER");
    LinkString = QStringLiteral("TEXT");
    EXPECT_THROW(StartNextProgram(), ProgramEnded);
    EXPECT_EQ(StartedLines(Started()), QStringList{c.started});
    const QStringList link = Handed(c.started);
    ASSERT_GE(link.size(), 5);
    EXPECT_EQ(link[0].mid(18, 8), QStringLiteral("BRQV0300"));  // CallerProgram
    EXPECT_EQ(link[0].mid(26, 8), c.started);                  // TargetProgram
    EXPECT_EQ(link[1].mid(1, 3), c.system);                    // TargetSystem
    EXPECT_EQ(link[1].mid(4, 4), QStringLiteral("BJÖR"));
    EXPECT_EQ(link[2].mid(3, 60), QString(60, QLatin1Char(' ')));  // LinkParameter
    EXPECT_TRUE(link[3].mid(8).startsWith(QLatin1Char('/')));     // LinkString empty
    EXPECT_FALSE(LinkFileLeft());
    EXPECT_EQ(ChainFlag, QStringLiteral("N"));
    EXPECT_EQ(AbortFlag, 1);

    // The started program reads what it was handed.
    {
      QFile link(Real(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT")));
      ASSERT_TRUE(link.open(QIODevice::WriteOnly));
      link.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      link.write(ReadAll(QStringLiteral("C:\\WINVENK\\STARTAS\\") + c.started + QStringLiteral(".LINK")));
    }
    Link = EmptyLinkRecord();
    qint16 result = 9;
    ReadLinkArea(result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CallerProgram, QStringLiteral("BRQV0300"));
    EXPECT_EQ(TargetProgram, c.started);
    EXPECT_EQ(TargetSystem, c.system);
    EXPECT_EQ(UserSign, QStringLiteral("BJÖR"));
    EXPECT_EQ(ExitCode, c.exitCode);
    EXPECT_FALSE(LinkFileLeft());
  }
  EXPECT_TRUE(seams_->boxes.seen.empty());
}

// "N", or still blank because the start-up ended before the link record was
// read: only a program of a menu chain goes back to the menu.
TEST_F(HandOverTest, WithoutAChainTheProgramEndsWithoutAHandOver) {
  for (const char* flag : {"N", " "}) {
    SCOPED_TRACE(flag);
    ChainFlag = QString::fromLatin1(flag);
    ExitCode = QStringLiteral("H");
    EXPECT_THROW(StartNextProgram(), ProgramEnded);
    EXPECT_TRUE(Started().isEmpty());
    EXPECT_FALSE(LinkFileLeft());
  }
}

TEST_F(HandOverTest, AFailedStartEndsInTheOrderlyStopWithTheReportForHaltomat) {
  ExitCode = QStringLiteral("X");
  TargetProgram = QStringLiteral("BRQNONE1");
  qint16 result = 9;
  OpenSignFile(1, result);
  ASSERT_EQ(result, 0);
  EXPECT_THROW(StartNextProgram(), ProgramEnded);
  EXPECT_EQ(seams_->end.ends, 1);
  const QString missing = QStringLiteral("Program 'P:\\VENKPRG\\BRQ\\BRQNONE1.EXE' finns EJ på DISK-enheten!");
  ASSERT_EQ(seams_->boxes.seen.size(), 1u);
  EXPECT_EQ(seams_->boxes.seen[0].text, missing);
  EXPECT_EQ(StartedLines(Started()), QStringList{QStringLiteral("HALTOMAT")});
  EXPECT_EQ(FromCp1252(ReadAll(QStringLiteral("C:\\WINVENK\\STARTAS\\HALTOMAT.CLIP"))), BaseCaption + kPara + missing);
  // The link file written for the failed start is gone; the channels are closed.
  EXPECT_FALSE(LinkFileLeft());
  EXPECT_EQ(ChannelTable[1].IsOpen, 0);
}

// A fatal failure inside a menu chain: HALTOMAT gets the report on the
// clipboard, then the chain goes back to the menu.
TEST_F(HandOverTest, TheStopInsideAMenuChainStartsHaltomatThenTheMenu) {
  ChainFlag = QStringLiteral("J");
  ExitCode = QStringLiteral("H");
  TargetProgram = QStringLiteral("BRQX0001");
  MessageText = QStringLiteral("Kanal 1 innehåller fel fil!");
  qint16 result = 9;
  OpenSignFile(1, result);
  ASSERT_EQ(result, 0);
  EXPECT_THROW(StopProgram(), ProgramEnded);
  EXPECT_EQ(seams_->end.ends, 1);
  EXPECT_TRUE(seams_->boxes.seen.empty());
  EXPECT_EQ(StartedLines(Started()), (QStringList{QStringLiteral("HALTOMAT"), QStringLiteral("BRQMENYN")}));
  EXPECT_EQ(FromCp1252(ReadAll(QStringLiteral("C:\\WINVENK\\STARTAS\\HALTOMAT.CLIP"))), BaseCaption + kPara + MessageText);
  const QStringList link = Handed(QStringLiteral("BRQMENYN"));
  ASSERT_GE(link.size(), 5);
  EXPECT_EQ(link[0].mid(18, 8), QStringLiteral("BRQV0300"));
  EXPECT_EQ(link[0].mid(26, 8), QStringLiteral("BRQMENYN"));
  EXPECT_EQ(ChainFlag, QStringLiteral("N"));
  EXPECT_EQ(ChannelTable[1].IsOpen, 0);
  EXPECT_FALSE(LinkFileLeft());
}

TEST_F(HandOverTest, TheStopEndsEvenWhenEveryStartAndTheClipboardFail) {
  RecordingLauncher failing;
  failing.fail = true;
  SetLauncher(&failing);
  LosingClipboard lost;
  SetClipboard(&lost);
  seams_->files.unwritable.insert(Real(ClipboardFilePath()));
  MessageText = QStringLiteral("Sista meddelandet");
  EXPECT_THROW(StopProgram(), ProgramEnded);
  EXPECT_EQ(seams_->end.ends, 1);
  // The clipboard report, then the exit handler's way back to the menu, which
  // fails to start and ends the program.
  EXPECT_EQ(window_->exitClicks, 1);
  ASSERT_GE(seams_->boxes.seen.size(), 1u);
  EXPECT_TRUE(seams_->boxes.seen[0].text.startsWith(QStringLiteral("Modulen HALTOMAT för CLIPBOARD till STOPP kan EJ utföras!")));
  ASSERT_EQ(failing.starts.size(), 1u);
  EXPECT_TRUE(failing.starts[0].program.endsWith(QStringLiteral("/P/VENKPRG/BRQ/BRQMENYN.EXE")));
  EXPECT_FALSE(LinkFileLeft());
  SetClipboard(nullptr);
}

TEST_F(HandOverTest, ACalledProgramStartsWhileTheCallerKeepsRunning) {
  ReturnProgram = QStringLiteral("BRQMENYN");
  TargetProgram = QStringLiteral("BRQX0001");
  TargetSystem = QStringLiteral("BRQ");
  HelpRequestProgram = QStringLiteral("BRQV0300");  // left from a help request
  qint16 result = 9;
  CallProgram(result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(HelpRequestProgram, QString(8, QLatin1Char(' ')));
  EXPECT_EQ(seams_->end.ends, 0);
  EXPECT_EQ(StartedLines(Started()), QStringList{QStringLiteral("BRQX0001")});
  EXPECT_EQ(Handed(QStringLiteral("BRQX0001")).value(4), QString(8, QLatin1Char(' ')));
  EXPECT_EQ(ReturnProgram, QStringLiteral("BRQMENYN"));

  // A failed call leaves no link file and the caller its return program.
  TargetProgram = QStringLiteral("BRQNONE1");
  CallProgram(result);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(LinkFileLeft());
  EXPECT_EQ(ReturnProgram, QStringLiteral("BRQMENYN"));

  // A name from the link record that is no program name is refused before any path or file.
  TargetProgram = QStringLiteral("..\\X");
  CallProgram(result);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(LinkFileLeft());
  EXPECT_EQ(StartedLines(Started()), QStringList{QStringLiteral("BRQX0001")});
}

}  // namespace
}  // namespace brq::test
