// The windows of the code tables without language and of the unit codes:
// every text shown whole, and no caption, note or field running into another.

#include "tests/register/register_fixture.h"
#include "tests/support/layoutcheck.h"

namespace brq::test {
namespace {

class CodeTableLayoutTest : public RegisterFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(CodeTableLayoutTest, EveryTextIsShownWholeAndNothingRunsIntoAnotherControl) {
  ASSERT_TRUE(Start(QString::fromLatin1(GetParam())));
  const QStringList names = {"Label1", "CboData", "LblDatum", "LblIndex", "HlpText1", "HlpText2", "Label7",
                             "Label2", "TxtData", "Label11", "TxtText",  "Label3",   "TxtDkod",  "LblXfile",
                             "CmdBort", "CmdBryt", "CmdKlar", "CmdExit", "Frame1"};
  ExpectLayoutClear(window.get(), names, Unplaced::Skip);
}

INSTANTIATE_TEST_SUITE_P(Programs, CodeTableLayoutTest,
                         ::testing::Values("BRQS0500", "BRQS0600", "BRQS0700", "BRQV0900"));

}  // namespace
}  // namespace brq::test
