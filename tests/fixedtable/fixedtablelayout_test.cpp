// The window of each fixed-table program laid out by the design's twips: the
// rows of code and text from 1485 twips at a pitch of 270, the buttons of
// 1185 x 375 twips at the right edge in their order, the notes between and
// under them; no control covers another, every text fits its label.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <string>
#include <vector>

#include "platform/colours.h"
#include "programs/families/fixedtable/fixedtablewindow.h"
#include "tests/register/register_support.h"
#include "tests/fixedtable/fixedtable_programs.h"
#include "tests/support/demofixture.h"

namespace brq::test {
namespace {

int Px(int twips) { return TwipsToPixels(twips); }

class FixedTableLayout : public DemoWindowFixture<FixedTableWindow>,
                         public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    DemoWindowFixture<FixedTableWindow>::SetUp();
    if (HasFatalFailure()) return;
    table = FindFixedTable(QString::fromStdString(GetParam()));
    ASSERT_NE(table, nullptr);
    PrepareProgramStart(table->program, QStringLiteral("BJÖR"));
    window = std::make_unique<FixedTableWindow>(*table);
    ASSERT_TRUE(window->Load());
    ASSERT_TRUE(Activate(window.get()));
  }
  QWidget* Named(const char* name) const { return window->findChild<QWidget*>(QLatin1String(name)); }
  QLabel* LabelNamed(const char* name) const { return window->findChild<QLabel*>(QLatin1String(name)); }

  const FixedTableSettings* table = nullptr;
};

TEST_P(FixedTableLayout, RowsButtonsAndNotesStandWhereTheDesignPutsThem) {
  const FixedTableSettings& s = *table;
  EXPECT_EQ(window->width(), Px(s.windowWidthTwips));

  // The rows: BRQL0100 from entry 0, the others from entry 1.
  const int first = s.titleEntry ? 1 : 0;
  ASSERT_EQ(window->CodeLabels.size(), s.entries.size() - first);
  ASSERT_EQ(window->LblNamn.size(), s.entries.size() - first);
  for (int row = 0; row < window->CodeLabels.size(); ++row) {
    SCOPED_TRACE(row);
    const int top = 1485 + row * 270;
    EXPECT_EQ(window->CodeLabels.at(row)->geometry(), QRect(Px(45), Px(top), Px(s.codeWidthTwips), Px(285)));
    EXPECT_EQ(window->LblNamn.at(row)->geometry(), QRect(Px(45 + s.codeWidthTwips), Px(top), Px(3060), Px(285)));
    EXPECT_EQ(window->CodeLabels.at(row)->text(), s.entries.at(first + row).code);
    EXPECT_EQ(window->LblNamn.at(row)->text(), s.entries.at(first + row).text);
  }
  const QRect rows = window->CodeLabels.first()->geometry().united(window->LblNamn.last()->geometry());

  // The buttons at the right edge: "&OK" on top, "&FSC" under it, the exit
  // button level with the last row.
  std::vector<QWidget*> buttons{window->CmdKlar};
  if (window->CmdProg) buttons.push_back(window->CmdProg);
  buttons.push_back(window->CmdExit);
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(buttons[i]->objectName().toStdString());
    EXPECT_EQ(buttons[i]->size(), QSize(Px(1185), Px(375)));
    EXPECT_LE(window->width() - buttons[i]->geometry().right(), Px(150));
    if (i > 0) {
      EXPECT_GT(buttons[i]->y(), buttons[i - 1]->geometry().bottom());
    }
  }
  EXPECT_NEAR(window->CmdExit->geometry().bottom(), rows.bottom(), 1);

  // The texts and where they stand.
  EXPECT_EQ(LabelNamed("Label2")->text(), s.codeCaption);
  EXPECT_EQ(LabelNamed("Label11")->text(), QStringLiteral("Klartext"));
  EXPECT_EQ(LabelNamed("Frame1Caption")->text(), QStringLiteral("Notera"));
  EXPECT_EQ(LabelNamed("Label0")->text(), s.note);
  EXPECT_EQ(window->HlpText1->text(), kFixedHelpText);
  QLabel* okNote = s.percentField ? window->HlpText3 : window->HlpText2;
  ASSERT_NE(okNote, nullptr);
  EXPECT_EQ(okNote->text(), s.okNote);
  EXPECT_NEAR(okNote->y(), window->CmdKlar->y(), 1);  // beside "&OK"
  EXPECT_GT(okNote->x(), rows.right());
  if (s.percentField) {
    EXPECT_EQ(window->HlpText2->text(), kFixedPercentNote);
    EXPECT_EQ(LabelNamed("Label3")->text(), QStringLiteral("Semesterersättning:"));
    EXPECT_EQ(LabelNamed("Label1")->text(), QStringLiteral("%"));
    EXPECT_GT(window->TxtSats->y(), rows.bottom());
    EXPECT_EQ(window->TxtSats->maxLength(), 5);
    // The percent note on the percent line.
    EXPECT_LT(std::abs(window->HlpText2->y() - window->TxtSats->y()), Px(120));
  } else {
    EXPECT_EQ(window->HlpText3, nullptr);
    EXPECT_EQ(window->TxtSats, nullptr);
  }
  EXPECT_EQ(BackColourOf(window->RubText), s.titleColour);
  EXPECT_EQ(BackColourOf(window->CodeLabels.first()), colour::LightYellow);
  EXPECT_EQ(BackColourOf(window->LblNamn.first()), colour::White);

  // No control covers another, all lie inside the window, and every text
  // fits its label.
  struct Placed {
    QString name;
    QRect rect;
  };
  std::vector<Placed> placed{{QStringLiteral("rows"), rows}};
  for (const char* name : {"RubText", "BrqData", "CmdHelp", "Frame1", "Label2", "Label11", "HlpText1", "HlpText2",
                           "HlpText3", "RamKlar", "RamProg", "RamMeny", "Label3", "TxtSats", "Label1", "LblXfile",
                           "Mb"})
    if (QWidget* w = Named(name); w && w->isVisible()) placed.push_back({QLatin1String(name), w->geometry()});
  for (size_t i = 0; i < placed.size(); ++i) {
    EXPECT_TRUE(window->rect().contains(placed[i].rect)) << placed[i].name.toStdString();
    for (size_t j = i + 1; j < placed.size(); ++j)
      EXPECT_FALSE(placed[i].rect.intersects(placed[j].rect))
          << placed[i].name.toStdString() << " covers " << placed[j].name.toStdString();
  }
  for (QLabel* label : {window->HlpText1, window->HlpText2, window->HlpText3, LabelNamed("Label0")}) {
    if (!label) continue;
    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->objectName().toStdString();
  }
  for (const char* name : {"Label2", "Label11", "Label3", "Label1", "Frame1Caption"}) {
    if (QLabel* label = LabelNamed(name)) {
      EXPECT_LE(label->sizeHint().width(), label->width()) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllTen, FixedTableLayout, ::testing::ValuesIn(FixedTablePrograms()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace brq::test
