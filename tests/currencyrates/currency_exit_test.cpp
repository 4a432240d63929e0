// The exit of BRQV0100 as real processes on a demo tree: back to HUVMENYN or
// GRINDVAK when one of them started it (its return program), else to the
// module menu. The program itself is started; its exit button is pressed by
// the window's own press hook once it has painted.
#include <QDir>
#include <QFile>
#include <QProcess>

#include "sub/linkarea.h"
#include "tests/currencyrates/currency_fixture.h"
#include "tests/support/hangbound.h"

namespace brq::test {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The exit button's caption and hint for each return program.
class CurrencyExitButtonTest : public CurrencyFixture {};

TEST_F(CurrencyExitButtonTest, ReturnProgramNamesTheExitButton) {
  struct Case {
    const char* returnProgram;
    const char* caption;
    const char* hint;
  };
  const Case cases[] = {{"HUVMENYN", "&ÅTER", "Tryck [ÅTER] för ANROP av HUVMENYN-programmet!"},
                        {"GRINDVAK", "&ÅTER", "Tryck [ÅTER] för ANROP av GRINDVAK-programmet!"},
                        {"", "MEN&YN", "Tryck [MENYN] för ANROP av BRQ-menyn!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.returnProgram);
    window.reset();
    CloseAllChannels();
    ASSERT_TRUE(Start(QString::fromUtf8(c.returnProgram)));
    EXPECT_EQ(window->CmdExit->text(), QString::fromUtf8(c.caption));
    window->CmdExit->setFocus();
    EXPECT_EQ(Status(), QString::fromUtf8(c.hint));
  }
}

class CurrencyExitTest : public DemoTreeFixture, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(CurrencyExitTest, ExitStartsTheReturnProgramOrTheMenu) {
  const QString returnProgram = QLatin1String(GetParam().first);
  const QString expected = QLatin1String(GetParam().second);
  ASSERT_TRUE(InstallMenu());
  // The link record of the program that starts BRQV0100.
  ASSERT_TRUE(PrepareStartWithReturn(returnProgram));

  const QString startas = tree.path() + QStringLiteral("/C/WINVENK/STARTAS/");
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("BRQ_BENCH"), tree.path() + QStringLiteral("/BENCH"));
  env.insert(QStringLiteral("BRQ_BENCH_PRESS"), QStringLiteral("CmdExit"));
  program.setProcessEnvironment(env);
  program.setStandardOutputFile(QProcess::nullDevice());
  program.setStandardErrorFile(tree.path() + QStringLiteral("/STDERR"));
  program.start(tree.path() + QStringLiteral("/P/VENKPRG/BRQ/BRQV0100.EXE"), {});
  ASSERT_TRUE(program.waitForFinished(kHangBoundMs));
  EXPECT_EQ(program.exitCode(), 0) << ReadAll(tree.path() + QStringLiteral("/STDERR")).toStdString();

  // The next program has logged its start (stand-ins end at once).
  PollUntil([&] { return ReadAll(startas + QStringLiteral("STARTED.LOG")).contains(expected.toLatin1()); });
  EXPECT_EQ(ReadAll(startas + QStringLiteral("STARTED.LOG")), expected.toLatin1() + "\r\n")
      << ReadAll(tree.path() + QStringLiteral("/STDERR")).toStdString();
  // It was handed the user and BRQV0100 as its caller.
  QFile link(startas + expected + QStringLiteral(".LINK"));
  ASSERT_TRUE(link.open(QIODevice::ReadOnly));
  const QStringList lines = FromCp1252(link.readAll()).split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines.at(0).mid(18, 16), QStringLiteral("BRQV0100") + FixText(expected, 8));
  EXPECT_EQ(lines.at(1).mid(4, 4), QStringLiteral("BJÖR"));
}

INSTANTIATE_TEST_SUITE_P(ReturnPrograms, CurrencyExitTest,
                         ::testing::Values(std::make_pair("HUVMENYN", "HUVMENYN"), std::make_pair("GRINDVAK", "GRINDVAK"),
                                           std::make_pair("", "BRQMENYN"), std::make_pair("BRQV0200", "BRQMENYN")),
                         [](const auto& info) {
                           return std::string(*info.param.first ? info.param.first : "none");
                         });

}  // namespace
}  // namespace brq::test
