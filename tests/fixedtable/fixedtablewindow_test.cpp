// The fixed-table window driven as a user drives it on a demo installation.
#include <gtest/gtest.h>

#include <QTest>

#include "programs/families/fixedtable/fixedtablewindow.h"
#include "sub/globals.h"
#include "tests/register/register_support.h"
#include "tests/support/demofixture.h"

namespace brq::test {
namespace {

class FixedTableWindowTest : public DemoWindowFixture<FixedTableWindow> {
 protected:
  bool Start(const QString& program) {
    PrepareProgramStart(program, QStringLiteral("BJÖR"));
    window = std::make_unique<FixedTableWindow>(*FindFixedTable(program));
    return window->Load() && Activate(window.get());
  }
  static QString RecordOf(const QString& key) {
    for (const QString& r : ExportRecords(RealPathOf(QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR"))))
      if (r.startsWith(key)) return r;
    return QString();
  }
};

TEST_F(FixedTableWindowTest, OkRewritesTheTableOncePerRun) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV1000")));
  EXPECT_EQ(window->LblNamn.size(), 15);
  EXPECT_EQ(window->LblNamn.last()->text(), QStringLiteral("WEBORDER"));
  ASSERT_TRUE(window->CmdKlar->isEnabled());
  Click(window->CmdKlar);
  EXPECT_EQ(MessageText, QStringLiteral("Samtliga TYPER med NAMN är UPPDATERADE i BARQVIST-registret!")) << BoxLog();
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  EXPECT_EQ(RecordOf(QStringLiteral("OTKW")).mid(16, 20), QStringLiteral("WEBORDER").leftJustified(20));
  EXPECT_EQ(RecordOf(QStringLiteral("OTK*")).mid(16, 20), QStringLiteral("ORDERTYPER").leftJustified(20));
}

TEST_F(FixedTableWindowTest, SalaryTypesRefuseAZeroPercentAndStoreTheTypedOne) {
  ASSERT_TRUE(Start(QStringLiteral("BRQL0100")));
  ASSERT_NE(window->TxtSats, nullptr);
  EXPECT_EQ(window->LblNamn.size(), 10);
  window->TxtSats->setFocus();
  window->TxtSats->selectAll();
  QTest::keyClicks(window->TxtSats, QStringLiteral("0.00"));
  EXPECT_FALSE(window->CmdKlar->isEnabled());
  window->TxtSats->selectAll();
  QTest::keyClicks(window->TxtSats, QStringLiteral("12.50"));
  ASSERT_TRUE(window->CmdKlar->isEnabled());
  Click(window->CmdKlar);
  EXPECT_EQ(RecordOf(QStringLiteral("HLT5")).mid(4, 7), QStringLiteral("  12.50")) << BoxLog();
  EXPECT_FALSE(window->CmdKlar->isEnabled());
}

TEST_F(FixedTableWindowTest, PefcCodesOfferTheFscButtonAndFscCodesReturn) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0700")));
  ASSERT_NE(window->CmdProg, nullptr);
  EXPECT_EQ(window->CmdProg->text(), QStringLiteral("&FSC"));
  EXPECT_TRUE(window->CmdProg->isEnabled());
  EXPECT_EQ(window->CmdExit->text(), QStringLiteral("MEN&YN"));
  window.reset();
  CloseAllChannels();
  ASSERT_TRUE(Start(QStringLiteral("BRQV0701")));
  EXPECT_EQ(window->CmdProg, nullptr);
  EXPECT_EQ(window->CmdExit->text(), QStringLiteral("&ÅTER"));
}

}  // namespace
}  // namespace brq::test
