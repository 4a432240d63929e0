// The windows of the code tables without language and of the unit codes:
// every text shown whole, and no caption, note or field running into another.
#include <QLabel>

#include "tests/register/register_fixture.h"

namespace brq::test {
namespace {

class CodeTableLayoutTest : public RegisterFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(CodeTableLayoutTest, EveryTextIsShownWholeAndNothingRunsIntoAnotherControl) {
  ASSERT_TRUE(Start(QString::fromLatin1(GetParam())));
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    SCOPED_TRACE(l->objectName().toStdString() + ": " + l->text().toStdString());
    const int flags = l->wordWrap() ? int(Qt::TextWordWrap) : 0;
    const QSize text =
        l->fontMetrics().boundingRect(QRect(0, 0, l->contentsRect().width(), 10000), flags, l->text()).size();
    EXPECT_LE(text.width(), l->contentsRect().width());
    EXPECT_LE(text.height(), l->contentsRect().height());
  }
  const QStringList names = {"Label1", "CboData", "LblDatum", "LblIndex", "HlpText1", "HlpText2", "Label7",
                             "Label2", "TxtData", "Label11", "TxtText",  "Label3",   "TxtDkod",  "LblXfile",
                             "CmdBort", "CmdBryt", "CmdKlar", "CmdExit", "Frame1"};
  QList<QWidget*> placed;
  for (const QString& name : names)
    if (auto* w = window->findChild<QWidget*>(name); w && w->isVisible()) placed << w;
  for (int i = 0; i < placed.size(); ++i)
    for (int j = i + 1; j < placed.size(); ++j)
      EXPECT_FALSE(placed.at(i)->geometry().intersects(placed.at(j)->geometry()))
          << placed.at(i)->objectName().toStdString() << " runs into " << placed.at(j)->objectName().toStdString();
  // Everything inside the window.
  for (QWidget* w : placed) EXPECT_TRUE(window->rect().contains(w->geometry())) << w->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, CodeTableLayoutTest,
                         ::testing::Values("BRQS0500", "BRQS0600", "BRQS0700", "BRQV0900"));

}  // namespace
}  // namespace brq::test
