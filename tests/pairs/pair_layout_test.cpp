// The two pair windows as their designs lay them out: every text shown
// whole, each caption clear of every other caption and field and standing
// over its own field, every field wide enough for what it holds.
#include <QFontMetrics>

#include "tests/pairs/pair_fixture.h"
#include "tests/support/layoutcheck.h"

namespace brq::test {
namespace {

struct LayoutCase {
  const char* program;
  QStringList captions;
  QStringList fields;
  std::vector<std::pair<const char*, const char*>> captionOverField;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.program; }

const LayoutCase kLayouts[] = {
    {"BRQV0400",
     {"Label13", "Label10", "Label12", "Label4", "Label1", "Label2", "Label3", "Label11", "Label6", "Label14"},
     {"RichBox", "TxtSkod", "CboData", "LblDatum", "LblIndex", "HlpText1", "TxtData", "TxtKtid", "TxtKlar", "LblXfile",
      "Label9"},
     {{"Label2", "TxtData"}, {"Label3", "TxtKtid"}, {"Label11", "TxtKlar"}}},
    {"BRQV0800",
     {"Label13", "Label10", "Label14", "Label4", "Label1", "Label5", "Label2", "Label11"},
     {"RichBox", "TxtSkod", "CboData", "LblDatum", "LblIndex", "HlpText1", "TxtData", "TxtRad1", "TxtRad2", "LblXfile",
      "Label9"},
     {{"Label2", "TxtData"}, {"Label11", "TxtRad1"}}},
};

class PairLayoutTest : public PairFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PairLayoutTest, EveryTextIsShownWholeAndEachCaptionStandsClearOverItsOwnField) {
  const LayoutCase& c = GetParam();
  ASSERT_TRUE(Start(QString::fromLatin1(c.program)));
  EXPECT_EQ(window->RubText->text(), window->Settings().title);

  // Every label shows its whole text.
  ExpectEveryLabelTextWhole(window.get());

  // Captions run into no other caption and no field; nothing leaves the window.
  const QList<QWidget*> placed = NamedControls(window.get(), c.captions + c.fields, Unplaced::Fail);
  ExpectInsideWindow(window.get(), placed);
  ExpectNoOverlap(placed, c.captions);
  for (const auto& [captionName, fieldName] : c.captionOverField) {
    SCOPED_TRACE(captionName);
    const QRect caption = window->findChild<QWidget*>(QLatin1String(captionName))->geometry();
    const QRect field = window->findChild<QWidget*>(QLatin1String(fieldName))->geometry();
    EXPECT_LT(caption.bottom(), field.y());
    EXPECT_LT(caption.left(), field.right());
    EXPECT_GT(caption.right(), field.x());
  }

  // Each text field holds its longest text in view.
  for (QLineEdit* f : window->findChildren<QLineEdit*>()) {
    if (f->parentWidget() != window.get()) continue;  // the combo's own
    SCOPED_TRACE(f->objectName().toStdString());
    const int needed = QFontMetrics(f->font()).horizontalAdvance(QString(f->maxLength(), QLatin1Char('W')));
    EXPECT_LE(needed + 4, f->contentsRect().width());
  }
  // The list shows a whole line of the longest entry.
  const int line = QFontMetrics(window->RichBox->font()).horizontalAdvance(QString(50, QLatin1Char('W')));
  EXPECT_LE(line, window->RichBox->viewport()->width());
}

INSTANTIATE_TEST_SUITE_P(Programs, PairLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace brq::test
