// The three lookup windows: each shows only its own table, title line first;
// an empty table gives an empty box; the window glides from the centre of the
// screen into its top-left corner, also when its start-up then fails.
#include <QApplication>
#include <QFile>
#include <QScreen>

#include "platform/colours.h"
#include "programs/families/lookup/lookupwindow.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/query/query_support.h"

namespace brq::test {
namespace {

const QString kSign = QStringLiteral("BJÖR");
const QString kDate = QStringLiteral("20221017");

// Every test record shares K1 "0", K2 "00", the sign and the date, so only key and text tell
// records apart.
QString Rec(const QString& kod, const QString& text) {
  return Record(kod, QString(), text, QStringLiteral("0"), QStringLiteral("00"), kSign, kDate);
}

// Records of both Intrastat tables and their neighbours, no processing codes.
const QStringList kRegister = {
    Rec(QStringLiteral("BAJ1"), QStringLiteral("FÖRE BAK")),
    Rec(QStringLiteral("ISS "), QStringLiteral("BLANK POST")),
    Rec(QStringLiteral("ISS*"), QStringLiteral("TRANSPORTSÄTT")),
    Rec(QStringLiteral("ISS1"), QStringLiteral("SJÖTRANSPORT")),
    Rec(QStringLiteral("ISS3"), QStringLiteral("VÄGTRANSPORT")),
    Rec(QStringLiteral("IST "), QStringLiteral("BLANK POST")),
    Rec(QStringLiteral("IST*"), QStringLiteral("TRANSAKTIONSTYP")),
    Rec(QStringLiteral("IST1"), QStringLiteral("KÖP ELLER SÄLJ")),
    Rec(QStringLiteral("IST2"), QStringLiteral("RETUR")),
    Rec(QStringLiteral("ISU1"), QStringLiteral("NÄSTA TABELL")),
};

// One lookup program with its expected header text, note label and box lines; lines is empty when
// the register holds none of its table.
struct LookupCase {
  const char* program;
  const char16_t* title;
  const char16_t* note;
  QStringList lines;
};
// Makes gtest print the program name for a failing case instead of the struct's raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.program; }

const LookupCase kCases[] = {
    {"BRQF00TT", u" IntraStat TransaktionsTyp!", u"Ovanstående uppgifter angiv- na via BRQ I01 programmet!",
     {QStringLiteral("* TRANSAKTIONSTYP      "), QStringLiteral("1 KÖP ELLER SÄLJ       "),
      QStringLiteral("2 RETUR                ")}},
    {"BRQF00TS", u" IntraStat TransportSätt!", u"Ovanstående uppgifter angiv- na via BRQ I02 programmet!",
     {QStringLiteral("* TRANSPORTSÄTT        "), QStringLiteral("1 SJÖTRANSPORT         "),
      QStringLiteral("3 VÄGTRANSPORT         ")}},
    {"BRQF00BK", u" BearbetningsKoder!", u"Ovanstående uppgifter angiv- na via BRQ S05 programmet!", {}},
};

class LookupTest : public LookupTestBase, public ::testing::WithParamInterface<LookupCase> {
 protected:
  // The window is destroyed before the base fixture's teardown runs.
  void TearDown() override {
    window.reset();
    LookupTestBase::TearDown();
  }
  QString Program() const { return QString::fromLatin1(GetParam().program); }
  // PrepareProgramStart must run before the window is built; the result of FindLookupProgram is
  // dereferenced unchecked, so Program() must name a known lookup program.
  void Make() {
    PrepareProgramStart(Program(), kSign);
    window = std::make_unique<LookupWindow>(*FindLookupProgram(Program()));
  }
  std::unique_ptr<LookupWindow> window;
};

TEST_P(LookupTest, ShowsOnlyItsOwnTableTitleFirstInTheCorner) {
  const LookupCase& c = GetParam();
  ASSERT_TRUE(ReplaceRegister(kRegister));
  Make();
  ASSERT_TRUE(window->Load()) << BoxLog();
  ASSERT_TRUE(Activate(window.get()));

  EXPECT_EQ(window->windowTitle(), QStringLiteral(" ") + Program() + QStringLiteral(" · BJÖR · 2022-10-16"));
  EXPECT_EQ(window->RubText->text(), QString::fromUtf16(c.title));
  EXPECT_EQ(window->Label1->text(), QString::fromUtf16(c.note));
  const QString text = window->RichBox->toPlainText();
  // Splitting an empty string gives one empty entry, not an empty list, so the BRQF00BK case with
  // no lines is compared with {} instead.
  EXPECT_EQ(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')), c.lines);
  QString stored;
  // The stored list ends every line with CR LF, so three box lines give three CRLF-terminated
  // entries and no lines give an empty string.
  for (const QString& line : c.lines) stored += line + QStringLiteral("\r\n");
  EXPECT_EQ(window->CodeListText, stored);
  EXPECT_TRUE(window->RichBox->isReadOnly());
  EXPECT_TRUE(window->RichBox->isEnabled());

  // In the corner, with no help button and no close box; the exit button has
  // the focus and its prompt, and the box hands the focus back to it.
  EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(window->CmdHelp, nullptr);
  // The help button is absent both as a member and as a child widget of that name.
  EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("CmdHelp")), nullptr);
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));
  EXPECT_EQ(window->Mf->text(), QStringLiteral("Tryck [STÄNG] för AVSLUTA programmet!"));
  window->RichBox->setFocus(Qt::OtherFocusReason);
  // Giving focus to the box must hand it straight back to the exit button.
  EXPECT_EQ(FocusName(), QStringLiteral("CmdExit"));

  // Nothing was locked or written.
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("IST1")), 0);
  // Index 7 of kRegister is IST1, which must come back byte for byte unchanged.
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("IST1")), kRegister.at(7));
  EXPECT_TRUE(seams->boxes.seen.empty()) << BoxLog();

  // "&ST&ÄNG" ends the program and starts nothing.
  EXPECT_THROW(window->CmdExit->click(), ProgramEnded);
  EXPECT_TRUE(seams->launcher.starts.empty());
}

TEST_P(LookupTest, GlidesUpThenLeftInStepsOf150TwipsToTheCorner) {
  Make();
  window->show();
  const QRect screen = window->screen()->geometry();
  // The window starts centred, which gives the glide a long upward and leftward path.
  window->move((screen.width() - window->width()) / 2, (screen.height() - window->height()) / 2);
  window->StartGlide();
  std::vector<QPoint> path;
  while (window->GlideStep()) path.push_back(window->frameGeometry().topLeft());
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path.back(), QPoint(0, 0));
  const int step = TwipsToPixels(150);
  // Straight up from the centre, 150 twips a step...
  size_t i = 1;
  // Counts the first phase, in which x is unchanged and y falls by one step within a pixel of
  // rounding. With path y values 35, 25, 15, 5 and a 10-pixel step, i stops at 4 and top is 5.
  for (; i < path.size() && path[i].x() == path[0].x() && path[i].y() < path[i - 1].y(); ++i)
    EXPECT_NEAR(path[i - 1].y() - path[i].y(), step, 1);
  // At least two upward steps must have been taken.
  EXPECT_GT(i, 2u);
  const int top = path[i - 1].y();
  EXPECT_GE(top, 0);
  EXPECT_LE(top, step);
  // ...then straight left at that height, and the last step to 0,0.
  for (; i + 1 < path.size(); ++i) {
    EXPECT_EQ(path[i].y(), top);
    EXPECT_LE(path[i].x(), path[i - 1].x());
    // The move into the last position is not checked against the step, since the final move covers
    // whatever distance is left.
    if (i + 2 < path.size()) {
      EXPECT_NEAR(path[i].x() - path[i + 1].x(), step, 1);
    }
  }
  EXPECT_GE(path[path.size() - 2].x(), 0);
  EXPECT_LE(path[path.size() - 2].x(), step);
  // Once the glide has finished, further calls keep returning false.
  EXPECT_FALSE(window->GlideStep());
}

TEST_P(LookupTest, FailedStartStillEndsInTheCorner) {
  ASSERT_TRUE(ReplaceRegister(kRegister));
  Make();
  // Started without a link record.
  QFile::remove(RealPathOf(QStringLiteral("C:\\WINVENK\\SYSTEM\\LINKAREA.DAT")));
  // The one expected message box is answered with the exit button.
  seams->boxes.Then(QStringLiteral("CmdExit"));
  EXPECT_THROW(window->Load(), ProgramEnded);
  // The window must reach the corner even though start-up failed.
  EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(0, 0));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.contains(QStringLiteral("LINKAREA.DAT' finns EJ skapad!"))) << BoxLog();
  EXPECT_TRUE(seams->launcher.starts.empty());
  EXPECT_TRUE(window->RichBox->toPlainText().isEmpty());
}

// Each instantiated test is named after its program, e.g. Programs/LookupTest.X/BRQF00TT.
INSTANTIATE_TEST_SUITE_P(Programs, LookupTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace brq::test
