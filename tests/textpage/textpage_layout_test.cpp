// All eighteen text pages as they are laid out: every text shown whole, no
// label, note, badge, group of boxes, panel row or button frame running into
// another, and everything inside the window.
#include "tests/support/layoutcheck.h"
#include "tests/textpage/textpage_fixture.h"

namespace brq::test {
namespace {

QStringList PagePrograms() {
  QStringList programs;
  for (const TextPageSettings& p : TextPagePrograms()) programs << p.program;
  return programs;
}

class TextPageLayoutTest : public TextPageFixture, public ::testing::WithParamInterface<QString> {};

TEST_P(TextPageLayoutTest, EveryTextIsShownWholeAndNothingRunsIntoAnotherControl) {
  ASSERT_TRUE(Start(GetParam()));
  const TextPageSettings& s = *FindTextPageProgram(GetParam());

  // What stands apart: the group labels, badges and notes, the panel's
  // caption and the count, the texts at the top and the frames of the
  // buttons. The rows of a group and the rows of the language panel share
  // their frame lines, so each is checked against everything but its own.
  QStringList apart = {"LblInstruction", "LblInfo1", "LblInfo2", "LblKod", "LblPkod", "CmdHelp", "LblSprak",
                       "LblAntal",       "LblXfile", "RamEdit",  "RamKlar", "RamExit", "Mb"};
  apart << (s.kind == PageKind::Last ? QStringLiteral("RamMeny") : QStringLiteral("RamNext"));
  QList<QStringList> rows(kTextGroups);
  for (int g = 1; g <= kTextGroups; ++g) {
    apart << QStringLiteral("LblRub%1").arg(g) << QStringLiteral("LblNr%1").arg(g);
    if (!s.groups[size_t(g - 1)].note.isEmpty()) apart << QStringLiteral("LblNote%1").arg(g);
    for (int i = 0; i < kTextRows; ++i) rows[g - 1] << QStringLiteral("TxtRub%1_%2").arg(g).arg(i);
  }
  QStringList panel;
  for (int i = 0; i < 10; ++i) panel << QStringLiteral("LblSkod%1").arg(i) << QStringLiteral("LblLand%1").arg(i);

  ExpectEveryLabelTextWhole(window.get());
  const QList<QWidget*> apartControls = NamedControls(window.get(), apart, Unplaced::Fail);
  const QList<QWidget*> panelRows = NamedControls(window.get(), panel, Unplaced::Fail);
  ExpectNoOverlap(apartControls);
  ExpectClearOf(panelRows, apartControls);
  ExpectInsideWindow(window.get(), apartControls + panelRows);
  for (int g = 0; g < kTextGroups; ++g) {
    SCOPED_TRACE(g + 1);
    const QList<QWidget*> group = NamedControls(window.get(), rows[g], Unplaced::Fail);
    QList<QWidget*> others = apartControls + panelRows;
    for (int h = g + 1; h < kTextGroups; ++h) others += NamedControls(window.get(), rows[h], Unplaced::Fail);
    ExpectClearOf(group, others);
    ExpectInsideWindow(window.get(), group);
  }
}

INSTANTIATE_TEST_SUITE_P(AllEighteen, TextPageLayoutTest, ::testing::ValuesIn(PagePrograms()),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

}  // namespace
}  // namespace brq::test
