/*
 * Tests the program's start-up path. StartRuntime sets the window and the globals from the
 * fixture's fake clock. RunStartup resets fields, reads DISKUNIT.DAT and then LINKAREA.DAT, runs
 * the plan's steps in order, and sends any failure through the exit button's handler.
 * RunProgramFile starts a program only if its exact path is an installed file in the program tree.
 * TerminateProgram throws ProgramEnded once open files are written. The last two tests run the
 * built test program as a child process, with a drive tree and display settings in its
 * environment. The fixture's seams (boxes, launcher, clock, end, clipboard) record what the code
 * did, so each case clears the records it checks before it runs.
 */
#include <QCoreApplication>
#include <QProcess>
#include <unistd.h>
#include <QTest>

#include "platform/colours.h"
#include "platform/stdbox.h"
#include "runtime/runtime_fixture.h"
#include "tests/support/hangbound.h"

namespace brq::test {
namespace {

// Adds nothing to RuntimeFixture; it only groups the start-up tests under one name.
class StartTest : public RuntimeFixture {};

TEST_F(StartTest, StartRuntimeSetsCaptionNoticeAndGlobals) {
  // The name is the file name without its extension, padded to eight characters: "/p/TEST.EXE"
  // gives "TEST" plus four blanks, as the next check expects.
  SetProgramNameFrom(QStringLiteral("/p/TEST.EXE"));
  // The date argument becomes the last part of BaseCaption; its first part reads TESTPROG even
  // though the name set above is TEST.
  StartRuntime(QStringLiteral("2022-10-16"));
  EXPECT_EQ(ProgramName, QStringLiteral("TEST    "));
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Startar TEST    -programmet!"));
  EXPECT_EQ(BaseCaption, QStringLiteral("TESTPROG · VENK · 2022-10-16"));
  EXPECT_EQ(window->windowTitle(), BaseCaption);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->IsFormEnabled());
  EXPECT_TRUE(window->CmdExit->isEnabled());
  EXPECT_EQ(BackColourOf(window->CmdExit), 0xC0FFFFu);
  EXPECT_EQ(BackColourOf(window.get()), 0xC0C0C0u);
  EXPECT_EQ(SuppressEvents, 1) << "the load handler clears it at its end";
  EXPECT_EQ(SavedFormWidth, 9000);
  EXPECT_EQ(SavedFormHeight, 4500);
  // These date and time globals come from the fixture's fake clock, which stands at 2024-03-05
  // 14:07, not from the host clock.
  EXPECT_EQ(TodayIso, QStringLiteral("2024-03-05"));
  EXPECT_EQ(TodayYmd, QStringLiteral("20240305"));
  EXPECT_EQ(NowHour, QStringLiteral("14"));
  EXPECT_EQ(NowMinute, QStringLiteral("07"));
  EXPECT_EQ(SystemDrive, QStringLiteral("C:"));
  EXPECT_EQ(DotSeparator, QStringLiteral(" \u00B7 "));
  EXPECT_EQ(ParagraphBreak, QStringLiteral("\r\n\r\n"));
  EXPECT_EQ(IdleLimit, 240);
  EXPECT_EQ(MaxListIndex, 32765);
  EXPECT_EQ(UnloadAllowed, 0);
  EXPECT_EQ(ShowFileErrors, 1);
}

const char* kUnits = "HUVUD     A    \r\nP:\r\nD:\r\n  \r\nBRQPRG \r\nDATA   \r\n\r\nW:W:\r\n";

TEST_F(StartTest, TheStepRunnerStopsAtTheFirstFailureAndLeavesThroughTheExitHandler) {
  // Each case sets which files exist and what each step returns, then gives the steps expected to
  // run and the overall result.
  const struct {
    const char* name;
    bool diskUnits, link;
    std::vector<qint16> stepResults;
    QStringList ran;
    bool ok;
  } cases[] = {
      {"all pass", true, true, {0, -1, 0}, {"a", "b", "c"}, true},
      {"no disk units", false, true, {0}, {}, false},
      {"no link file", true, false, {0}, {}, false},
      {"second step fails", true, true, {0, 1, 0}, {"a", "b"}, false},
  };
  // Files are rewritten for every case because a successful read deletes the link file and a
  // previous case may have left either file behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the disk-unit file first lets the "no disk units" case find none even after a case
    // that wrote it.
    QFile::remove(Real(QStringLiteral("C:\\WINVENK\\SYSTEM\\DISKUNIT.DAT")));
    if (c.diskUnits) Write(QStringLiteral("C:\\WINVENK\\SYSTEM\\DISKUNIT.DAT"), kUnits);
    if (c.link)
      Write(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT"),
            QByteArray(68, ' ') + "\r\n" + QByteArray(4, ' ') + "ABCD\r\n\r\nTESTPROG/0/0/0/0/0/0/ / /\r\n\r\n\r\n");
    QStringList ran;
    bool reset = false, finished = false;
    // resetFields is expected to run in every case, even when reading a file fails, while finish
    // runs only when every step passed.
    StartupPlan plan;
    plan.resetFields = [&] { reset = true; };
    const char* names[] = {"a", "b", "c"};
    // A step result of -1 still lets the next step run ("all pass"), while 1 stops the runner
    // before the following step.
    for (size_t i = 0; i < c.stepResults.size(); ++i) {
      const qint16 r = c.stepResults[i];
      const QString name = QString::fromLatin1(names[i]);
      // r and name are captured by value, so each step keeps its own result and name after the
      // loop moves on; ran is shared by reference.
      plan.steps.push_back({name, [&ran, r, name](qint16& result) {
                              ran << name;
                              result = r;
                            }});
    }
    plan.finish = [&] { finished = true; };
    // exitClicks counts calls of the exit handler, and the window lives across cases, so it is
    // zeroed for each one.
    window->exitClicks = 0;
    const bool ok = RunStartup(plan);
    EXPECT_EQ(ok, c.ok);
    EXPECT_TRUE(reset);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(finished, c.ok);
    EXPECT_EQ(window->exitClicks, c.ok ? 0 : 1);
    // After a failure, SuppressEvents stays at 1; a complete run clears it.
    EXPECT_EQ(SuppressEvents, c.ok ? 0 : 1);
    // A link file that was read is deleted, so it can remain only when the disk-unit read failed
    // first and stopped the start-up.
    if (c.link) {
      EXPECT_EQ(Exists(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT")), !c.diskUnits)
          << "the link file is read only after the disk units";
    }
    QFile::remove(Real(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT")));
    // Boxes shown in this case must not count toward the next case's expectations.
    seams->boxes.seen.clear();
  }
}

// Builds a program tree under P:\BRQPRG with an installed program, a lower-case name, a symbolic
// link to the installed file, and a directory link UT\HOPP that leads to a temporary directory
// outside the drive tree. Each rejected path therefore names a file that really exists, so a
// rejection cannot come from a missing file.
class RunProgramTest : public RuntimeFixture {
 protected:
  // Kept as a member so the outside directory and OUTSIDE.EXE last as long as the fixture.
  QTemporaryDir elsewhere;
  void SetUp() override {
    RuntimeFixture::SetUp();
    QDir(drives.path()).mkpath(QStringLiteral("P/BRQPRG/BRQ"));
    Write(QStringLiteral("P:\\BRQPRG\\BRQ\\BRQMENYN.EXE"), "x");
    Write(QStringLiteral("P:\\BRQPRG\\BRQ\\lower.EXE"), "x");
    QFile::link(Real(QStringLiteral("P:\\BRQPRG\\BRQ\\BRQMENYN.EXE")), Real(QStringLiteral("P:\\BRQPRG\\BRQ\\SYMLINK.EXE")));
    QFile outside(elsewhere.filePath(QStringLiteral("OUTSIDE.EXE")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    QDir(drives.path()).mkpath(QStringLiteral("P/BRQPRG/UT"));
    QFile::link(elsewhere.path(), Real(QStringLiteral("P:\\BRQPRG\\UT\\HOPP")));
  }
};

TEST_F(RunProgramTest, StartsOnlyInstalledProgramsWithAnArgumentList) {
  const QString menu = Real(QStringLiteral("P:\\BRQPRG\\BRQ\\BRQMENYN.EXE"));
  // The "plain" case shows two things: the surrounding blanks and the blank before a backslash are
  // dropped to find the installed file, and an argument string of blanks gives no arguments. Every
  // other rejected case reports the path exactly as it was given.
  const struct {
    const char* name;
    QString path, args;
    qint16 result;
    QStringList started;  // program then arguments
    QString message;
  } cases[] = {
      {"plain", QStringLiteral("  P:\\BRQPRG \\BRQ\\BRQMENYN.EXE "), QStringLiteral("   "), 0, {menu}, QString()},
      {"argument", QStringLiteral("P:\\BRQPRG\\BRQ\\BRQMENYN.EXE"), QStringLiteral("A"), 0, {menu, QStringLiteral("A")}, QString()},
      {"missing", QStringLiteral("P:\\BRQPRG\\BRQ\\BRQXXXXX.EXE"), QString(), 1, {},
       QStringLiteral("Program 'P:\\BRQPRG\\BRQ\\BRQXXXXX.EXE' finns EJ på DISK-enheten!")},
      {"lower case", QStringLiteral("P:\\BRQPRG\\BRQ\\lower.EXE"), QString(), 1, {},
       QStringLiteral("Program 'P:\\BRQPRG\\BRQ\\lower.EXE' finns EJ på DISK-enheten!")},
      {"dot dot", QStringLiteral("P:\\BRQPRG\\BRQ\\..\\BRQ\\BRQMENYN.EXE"), QString(), 1, {},
       QStringLiteral("Program 'P:\\BRQPRG\\BRQ\\..\\BRQ\\BRQMENYN.EXE' finns EJ på DISK-enheten!")},
      {"slash", QStringLiteral("P:\\BRQPRG\\BRQ/BRQMENYN.EXE"), QString(), 1, {},
       QStringLiteral("Program 'P:\\BRQPRG\\BRQ/BRQMENYN.EXE' finns EJ på DISK-enheten!")},
      {"symbolic link", QStringLiteral("P:\\BRQPRG\\BRQ\\SYMLINK.EXE"), QString(), 1, {},
       QStringLiteral("Program 'P:\\BRQPRG\\BRQ\\SYMLINK.EXE' finns EJ på DISK-enheten!")},
      {"out of the tree", QStringLiteral("P:\\BRQPRG\\UT\\HOPP\\OUTSIDE.EXE"), QString(), 1, {},
       QStringLiteral("Program 'P:\\BRQPRG\\UT\\HOPP\\OUTSIDE.EXE' finns EJ på DISK-enheten!")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seams->launcher.starts.clear();
    seams->boxes.seen.clear();
    // Nonzero before the call, so the test sees RunProgramFile reset it to 0 on success and on
    // failure alike.
    IdleTicks = 9;
    // Starting from 7 makes both outcomes visible, since the call must write 0 or 1.
    qint16 result = 7;
    RunProgramFile(c.path, c.args, result);
    EXPECT_EQ(result, c.result);
    if (c.started.isEmpty()) {
      EXPECT_TRUE(seams->launcher.starts.empty());
    } else {
      ASSERT_EQ(seams->launcher.starts.size(), 1u);
      EXPECT_EQ(seams->launcher.starts[0].program, c.started.first());
      EXPECT_EQ(seams->launcher.starts[0].arguments, c.started.mid(1));
    }
    EXPECT_EQ(BoxTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    EXPECT_TRUE(window->IsFormEnabled());
    EXPECT_EQ(IdleTicks, 0);
  }
}

TEST_F(RunProgramTest, TheWindowIsClosedToInputDuringTheStartAndStaysSoForALeavingCaller) {
  for (const bool enabledBefore : {true, false}) {
    SCOPED_TRACE(enabledBefore);
    window->SetFormEnabled(enabledBefore);
    seams->launcher.starts.clear();
    bool enabledDuringStart = true;
    // onStart runs inside the launcher double at the moment of the start, so it samples the
    // window's enabled state while the launch is under way.
    seams->launcher.onStart = [&] { enabledDuringStart = window->IsFormEnabled(); };
    qint16 result = 7;
    RunProgramFile(QStringLiteral("P:\\BRQPRG\\BRQ\\BRQMENYN.EXE"), QString(), result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seams->launcher.starts.size(), 1u);
    EXPECT_FALSE(enabledDuringStart);
    // Afterwards the window returns to its earlier state, so a caller that had disabled it still
    // finds it disabled.
    EXPECT_EQ(window->IsFormEnabled(), enabledBefore);
  }
}

TEST_F(RunProgramTest, AFailingStartIsReported) {
  // The launcher double reports a failed start, which gives result 1 and one box beginning with
  // the path; the same report text is also placed on the clipboard.
  seams->launcher.fail = true;
  qint16 result = 0;
  RunProgramFile(QStringLiteral("P:\\BRQPRG\\BRQ\\BRQMENYN.EXE"), QString(), result);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(BoxTexts().size(), 1);
  EXPECT_TRUE(BoxTexts()[0].startsWith(QStringLiteral("Program 'P:\\BRQPRG\\BRQ\\BRQMENYN.EXE' kan EJ anropas!\r\n\r\nProjekt: ")));
  EXPECT_EQ(seams->clipboard.text, ReportText);
}

TEST_F(StartTest, TerminateProgramEndsAtOnceAfterClosingFiles) {
  qint16 result = 0;
  // Channel 1 is opened for output; the line written below must reach the file before the end
  // exception leaves.
  CreateForOutput(1, QStringLiteral("C:\\WINVENK\\SYSTEM\\UT.DAT"), result);
  TextPrintLine(1, QStringLiteral("sista"));
  // TerminateProgram does not return; the process-end double throws ProgramEnded instead of ending
  // the test run.
  EXPECT_THROW(TerminateProgram(), ProgramEnded);
  EXPECT_EQ(Read(QStringLiteral("C:\\WINVENK\\SYSTEM\\UT.DAT")), QByteArray("sista\r\n"));
  EXPECT_EQ(UnloadAllowed, 1);
  EXPECT_EQ(SuppressEvents, 1);
  EXPECT_EQ(AbortFlag, 1);
  // ends counts calls of the process-end double, which shows the end went through it exactly once.
  EXPECT_EQ(seams->end.ends, 1);
}

// The test double of the process end reaches the test also through a click.
TEST_F(StartTest, AnEndThroughAClickReachesTheTest) {
  // A second master window with its own name and size; the fixture's window is released first so
  // this is the only one shown.
  struct EndingWindow : MasterWindow {
    EndingWindow() : MasterWindow(QStringLiteral("ENDER"), 3000, 2000) {}
  };
  window.reset();
  EndingWindow w;
  // Gives the button a real size, so the click at its centre lands on it.
  w.CmdExit->setGeometry(0, 0, 80, 25);
  w.show();
  w.activateWindow();
  // The click needs an active window; the wait is bounded so a missing window manager fails the
  // test instead of hanging it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kHangBoundMs));
  // The exception thrown from the exit handler passes out through QTest's click.
  EXPECT_THROW(QTest::mouseClick(w.CmdExit, Qt::LeftButton), ProgramEnded);
  EXPECT_EQ(UnloadAllowed, 1);
}

// The program really started under a long name on a drive tree, offscreen.
TEST(TestProgram, StartsThroughTheWholeStartUpUnderItsInstalledName) {
  const QString built = QStringLiteral(BRQ_TESTPROG_PATH);
  ASSERT_TRUE(QFileInfo::exists(built)) << built.toStdString();
  QTemporaryDir tree;
  QDir(tree.path()).mkpath(QStringLiteral("C/WINVENK/SYSTEM"));
  QDir(tree.path()).mkpath(QStringLiteral("P/BRQPRG/BRQ"));
  // Installed under a name longer than eight characters; the child prints ProgramName=[TESTPROG],
  // the first eight of TESTPROGRAMMET.
  const QString exe = tree.filePath(QStringLiteral("P/BRQPRG/BRQ/TESTPROGRAMMET.EXE"));
  // Installed as a hard link, as the installation tree does (a copy where that fails).
  if (::link(QFile::encodeName(built).constData(), QFile::encodeName(exe).constData()) != 0) {
    ASSERT_TRUE(QFile::copy(built, exe));
  }
  // Points the drive letters at the temporary tree, fixes the system drive at C:, and uses the
  // offscreen platform so no display is needed. Only standard output is returned.
  auto run = [&]() {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VENK_DRIVES"), tree.path());
    env.insert(QStringLiteral("SystemDrive"), QStringLiteral("C:"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(exe, {});
    EXPECT_TRUE(p.waitForFinished(kHangBoundMs));
    return QString::fromUtf8(p.readAllStandardOutput());
  };
  // Without DISKUNIT.DAT the start ends at its third step, through CmdExit_Click.
  QString out = run();
  // Each message box appears on standard output as one "box=" line, followed by the name of the
  // handler that ran.
  EXPECT_EQ(out, QStringLiteral("box=MSFORM:3:Filen 'C:\\WINVENK\\SYSTEM\\DISKUNIT.DAT' finns EJ skapad!\nCmdExit_Click\n"));

  auto put = [&](const char* rel, const QByteArray& bytes) {
    QFile f(tree.filePath(QString::fromLatin1(rel)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  put("C/WINVENK/SYSTEM/DISKUNIT.DAT", kUnits);
  put("C/WINVENK/SYSTEM/LINKAREA.DAT",
      QByteArray(68, ' ') + "\r\n" + QByteArray(4, ' ') + "ABCD\r\n\r\nTESTPROG/0/0/0/0/0/0/ / /\r\n\r\n\r\n");
  // Owner-only permissions, because a link file that others can write is refused when it is
  // opened.
  QFile::setPermissions(tree.filePath(QStringLiteral("C/WINVENK/SYSTEM/LINKAREA.DAT")), QFile::ReadOwner | QFile::WriteOwner);
  out = run();
  // With both files present, the start-up runs to the end. The caption carries the user sign ABCD,
  // the chain flag is J because the link names TESTPROG, and the exit button reads MEN&YN.
  EXPECT_EQ(out, QStringLiteral("ProgramName=[TESTPROG]\nCaption=TESTPROG · ABCD · 2022-10-16\nChainFlag=J\n"
                                "UserSign=ABCD\nWorkDrive=W:\nExit=MEN&YN\n"));
  // The link file is consumed by the start-up.
  EXPECT_FALSE(QFileInfo::exists(tree.filePath(QStringLiteral("C/WINVENK/SYSTEM/LINKAREA.DAT"))));
}

// Without a display to draw on, the program says so in one line before the
// window toolkit starts (which would abort with its own text) and ends with
// 1; a platform that needs no display, or a display named, lets it start.
TEST(TestProgram, WithoutADisplaySaysSoInOneLineAndEnds) {
  const QString built = QStringLiteral(BRQ_TESTPROG_PATH);
  QTemporaryDir tree;
  // The refusal below names the program by this file name without its extension, BRQS0200.
  const QString exe = tree.filePath(QStringLiteral("BRQS0200.EXE"));
  ASSERT_TRUE(QFile::copy(built, exe));
  const QString refused =
      QStringLiteral("Program 'BRQS0200' kan EJ startas utan grafisk skärm (DISPLAY eller WAYLAND_DISPLAY)!\n");
  const struct {
    const char* what;
    QStringList environment;  // NAME=VALUE; DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset otherwise
    QStringList arguments;
    bool starts;
  } cases[] = {
      {"no platform named, no display", {}, {}, false},
      {"X11 named, no display", {QStringLiteral("QT_QPA_PLATFORM=xcb")}, {}, false},
      {"Wayland named, only an X11 display",
       {QStringLiteral("QT_QPA_PLATFORM=wayland"), QStringLiteral("DISPLAY=:7")},
       {},
       false},
      {"Wayland, then X11, no display", {QStringLiteral("QT_QPA_PLATFORM=wayland;xcb")}, {}, false},
      {"offscreen", {QStringLiteral("QT_QPA_PLATFORM=offscreen")}, {}, true},
      {"offscreen as an argument", {}, {QStringLiteral("-platform"), QStringLiteral("offscreen")}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The host's display settings are removed so that only each case's own settings decide whether
    // the program may start.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    for (const QString& setting : c.environment)
      env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    env.insert(QStringLiteral("VENK_DRIVES"), tree.path());
    env.insert(QStringLiteral("SystemDrive"), QStringLiteral("C:"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, c.arguments);
    // The bound keeps a program that waits on a display from hanging the test.
    ASSERT_TRUE(p.waitForFinished(kHangBoundMs));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (c.starts) {
      // The start-up itself ran (and ended for want of DISKUNIT.DAT).
      EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("DISKUNIT.DAT")));
      EXPECT_FALSE(err.contains(QStringLiteral("grafisk"))) << err.toStdString();
    } else {
      // A refusal must be an ordinary exit with code 1, not a crash or an abort from the window
      // toolkit.
      EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(p.exitCode(), 1);
      EXPECT_EQ(err, refused);
      EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
  }
}

}  // namespace
}  // namespace brq::test
