/*
 * Checks how a started path becomes the program name, and which program names and system codes
 * pass their checks.
 */
#include <gtest/gtest.h>

#include "platform/launch.h"

namespace brq {
namespace {

// The path's last part loses its extension, is upper-cased and is cut or space-padded to eight:
// "abc.exe" gives "ABC" and five spaces, and the dot in the folder "a.b" is not taken for an
// extension.
TEST(ProgramNameFromPath, TakesTheStartedNameUpperCasedAndFixedToEight) {
  const struct {
    const char* argv0;
    const char* name;
  } cases[] = {
      {"/x/P/BRQPRG/BRQ/BRQV0100.EXE", "BRQV0100"},
      {"BRQMENYN.EXE", "BRQMENYN"},
      {"/opt/a.b/brqv0100", "BRQV0100"},
      {"./TESTPROGLONGNAME.EXE", "TESTPROG"},
      {"abc.exe", "ABC     "},
      {"/x/y/kort", "KORT    "},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramNameFromPath(QString::fromUtf8(c.argv0)), QString::fromUtf8(c.name)) << c.argv0;
}

// A program name passes with one to eight upper-case letters or digits; a system code needs
// exactly three upper-case characters, with no leading digit and no "Å"; a trailing line end fails
// both.
TEST(ProgramNameChecks, AcceptOnlyTheSuitesNameForms) {
  for (const char* ok : {"BRQMENYN", "HALTOMAT", "A", "BRQ00000"}) EXPECT_TRUE(IsValidProgramName(QString::fromLatin1(ok))) << ok;
  for (const char* bad : {"", "brqmenyn", "BRQMENYNX", "..", "BRQ/MENY", "BRQ MENY", "BRQ.EXE", "BRQ\\X", "BRQ\n", "BRQMENY\n", "\nBRQ", "BRQ\r\n"})
    EXPECT_FALSE(IsValidProgramName(QString::fromLatin1(bad))) << bad;
  for (const char* ok : {"BRQ", "HUV", "QAV"}) EXPECT_TRUE(IsValidSystemCode(QString::fromLatin1(ok))) << ok;
  for (const char* bad : {"", "BR", "brq", "BRQX", "B.Q", "1RQ", "BRQ\n", "BR\n", "ÅRQ"}) EXPECT_FALSE(IsValidSystemCode(QString::fromLatin1(bad))) << bad;
}

}  // namespace
}  // namespace brq
