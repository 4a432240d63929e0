/*
 * Tests RunHandlerGuarded, which runs an event handler and returns its result. On any exception it
 * instead shows one error box naming the handler and project, puts the same text on the clipboard
 * and returns false. std::bad_alloc maps to error 7, Out of memory; every other throw, even a
 * non-std value such as 42, maps to 51, Internal error.
 */
#include "template/programapp.h"

#include <QPushButton>
#include <QTest>
#include <new>
#include <stdexcept>

#include "runtime_fixture.h"

namespace brq::test {
namespace {

class GuardedHandlerTest : public RuntimeFixture {};

struct ThrowCase {
  const char* name;
  std::function<void()> raise;
  const char* number;
  const char* description;
};

TEST_F(GuardedHandlerTest, AnExceptionFromAHandlerIsReportedAndTheProgramGoesOn) {
  const std::vector<ThrowCase> cases = {
      {"runtime_error", [] { throw std::runtime_error("x"); }, "Fel:  51", "Internal error"},
      {"bad_alloc", [] { throw std::bad_alloc(); }, "Fel:  7", "Out of memory"},
      {"other", [] { throw 42; }, "Fel:  51", "Internal error"},
  };
  for (const ThrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    seams->boxes.seen.clear();
    seams->boxes.Then(QStringLiteral("CmdExit"));
    const bool delivered = RunHandlerGuarded(
        [&]() -> bool {
          c.raise();
          return true;
        },
        QStringLiteral("CmdKlar"));
    EXPECT_FALSE(delivered);
    ASSERT_EQ(seams->boxes.seen.size(), 1u);
    const QString text = seams->boxes.seen[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Händelsen för 'CmdKlar' kan EJ utföras!\r\n\r\nProjekt: TESTPROG")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.number) + QStringLiteral("\r\n\r\n") +
                              QString::fromLatin1(c.description)))
        << text.toStdString();
    EXPECT_EQ(seams->clipboard.text, text);  // the report goes on the clipboard as every other
  }
  // Delivery without an exception is untouched.
  EXPECT_TRUE(RunHandlerGuarded([] { return true; }, QStringLiteral("x")));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(GuardedHandlerTest, NothingIsReportedOnceTheProgramIsLeaving) {
  // Once ProgramLeaving is set, the exception still yields false but no box is shown. The flag is
  // reset afterwards so later tests start from 0.
  ProgramLeaving = 1;
  EXPECT_FALSE(RunHandlerGuarded([]() -> bool { throw std::runtime_error("x"); }, QStringLiteral("CmdExit")));
  EXPECT_TRUE(seams->boxes.seen.empty());
  ProgramLeaving = 0;
}

}  // namespace
}  // namespace brq::test
