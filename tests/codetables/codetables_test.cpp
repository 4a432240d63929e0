// The three code tables without language (processing, remark and
// storage-location codes): a code created, changed and deleted as a user
// would, each program with its own table code and words.
#include "tests/register/register_fixture.h"

namespace brq::test {
namespace {

struct CodeTableCase {
  const char* program;
  const char* tableCode;
  const char16_t* title;
  const char16_t* listHint;
  const char16_t* textPrompt;  // for code 4
};

void PrintTo(const CodeTableCase& c, std::ostream* os) { *os << c.program; }

const CodeTableCase kCases[] = {
    {"BRQS0500", "BAK", u" Vårda BearbetningsKoder!", u"Välj BEARBETNINGSKOD med [UPP]/[NER] och [ENTER] accepterar!",
     u"Ange TEXT eller [ENTER] för '4' gällande BEARBETNINGS-kod!"},
    {"BRQS0600", "AMK", u" Vårda AnmärkningsKoder!", u"Välj ANMÄRKNINGSKOD med [UPP]/[NER] och [ENTER] accepterar!",
     u"Ange TEXT eller [ENTER] för '4' gällande ANMÄRKNINGS-kod!"},
    {"BRQS0700", "LPK", u" Vårda LagerPlatsKoder!", u"Välj LAGERPLATSKOD med [UPP]/[NER] och [ENTER] accepterar!",
     u"Ange TEXT eller [ENTER] för '4' gällande LAGERPLATS-kod!"},
};

class CodeTableTest : public RegisterFixture, public ::testing::WithParamInterface<CodeTableCase> {};

TEST_P(CodeTableTest, CodeCreatedChangedAndDeletedAsAUserWould) {
  const CodeTableCase& c = GetParam();
  const QString program = QString::fromLatin1(c.program);
  const QString table = QString::fromLatin1(c.tableCode);
  const QString key = table + QStringLiteral("4");
  ASSERT_TRUE(ImportRecords({RegisterRecordText(QStringLiteral("MVS4"), QString(), QStringLiteral("ANNAN TABELL"),
                                                QString(), QStringLiteral("ANNA"), QStringLiteral("20200101"))}));
  ASSERT_TRUE(Start(program));
  EXPECT_EQ(window->windowTitle(), program + QStringLiteral(" · BJÖR · 2022-10-16"));
  EXPECT_EQ(window->RubText->text(), QString::fromUtf16(c.title));
  EXPECT_EQ(window->BrqData->text(), table);
  EXPECT_EQ(window->TxtSkod, nullptr);
  EXPECT_EQ(window->TidVisa, nullptr);  // no edit time-out
  EXPECT_EQ(window->LblTyp, nullptr);
  ASSERT_NE(window->HlpText2, nullptr);
  EXPECT_TRUE(window->HlpText2->isVisible());

  // An empty table: the count 0 and the focus in the code field; the other
  // table's code 4 is not this table's.
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("0"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));
  EXPECT_FALSE(window->CmdBryt->isEnabled());

  // A letter in the code field: refused, emptied, the focus kept.
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("k"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(window->TxtData->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));

  // Create: code 4 opens as new with an empty text; a blank text cannot be confirmed.
  TypeIntoFocus(QStringLiteral("4"));
  ASSERT_EQ(window->RecordMode, 1);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  EXPECT_EQ(Status(), QString::fromUtf16(c.textPrompt));
  EXPECT_EQ(window->TxtText->text(), QString());
  PressIntoFocus(Qt::Key_Return);
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  EXPECT_EQ(window->PreviousText, QString(20, QLatin1Char(' ')));  // left blank-filled, emptied again
  TypeIntoFocus(QStringLiteral("hyvlat"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för NYSKAPA aktuell BRQ-post!"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(key), RegisterRecordText(key, QString(), QStringLiteral("HYVLAT"), QString(),
                                                             QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(Status(), QString::fromUtf16(c.listHint));
  EXPECT_EQ(ListItems(), QStringList{QStringLiteral("4 HYVLAT              ")});
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("1"));
  EXPECT_EQ(LockStatusFromOtherHandle(key), 0);

  // Code 0 is no title record: it opens empty; "&AvBryt" returns to the list
  // and releases nothing it did not hold.
  TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(window->RecordMode, 1);
  EXPECT_EQ(window->TxtText->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  Click(window->CmdBryt);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_FALSE(ExportedRecords().contains(table + QStringLiteral("0")));

  // A letter typed into the list is refused as the code field refuses it.
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("x"));
  ASSERT_EQ(seams->boxes.seen.size(), 2u) << BoxLog();
  EXPECT_TRUE(window->CboData->isEnabled());  // nothing opened
  EXPECT_EQ(window->CboData->currentText(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));

  // Change: the code typed into the list opens it, locked, named by its text.
  seams->clock.Set(QDateTime(QDate(2022, 10, 18), QTime(8, 0, 0)));
  TypeIntoFocus(QStringLiteral("4"));
  ASSERT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("4 HYVLAT              "));
  EXPECT_EQ(window->LblDatum->text(), kToday);
  EXPECT_EQ(LockStatusFromOtherHandle(key), 84);
  TypeIntoFocus(QStringLiteral("kantat"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(Status(), QStringLiteral("Tryck [OK] för UPPDATERA aktuell BRQ-post!"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(key), RegisterRecordText(key, QString(), QStringLiteral("KANTAT"), QString(),
                                                             QStringLiteral("BJÖR"), QStringLiteral("20221018")));
  EXPECT_EQ(LockStatusFromOtherHandle(key), 0);

  // Delete: Nej keeps it open and locked, Ja deletes it.
  TypeIntoFocus(QStringLiteral("4"));
  ASSERT_EQ(window->RecordMode, 2);
  seams->boxes.Then(QStringLiteral("CmdNej"));
  Click(window->CmdBort);
  ASSERT_EQ(seams->boxes.seen.size(), 3u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(2).text, QStringLiteral("Skall DATA-posten '4' tas BORT från BARQVIST-registret?"));
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  EXPECT_EQ(LockStatusFromOtherHandle(key), 84);
  seams->boxes.Then(QStringLiteral("CmdJa"));
  Click(window->CmdBort);
  EXPECT_FALSE(ExportedRecords().contains(key));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));  // the table is empty again
  EXPECT_EQ(window->LblIndex->text(), QStringLiteral("0"));

  // The other table is untouched.
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("MVS4")),
            RegisterRecordText(QStringLiteral("MVS4"), QString(), QStringLiteral("ANNAN TABELL"), QString(),
                               QStringLiteral("ANNA"), QStringLiteral("20200101")));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_P(CodeTableTest, HelpNotesHiddenForAUserWithoutHelpTexts) {
  PrepareProgramStart(QString::fromLatin1(GetParam().program), QStringLiteral("BJÖR"), QStringLiteral("N"));
  bool started = false;
  window = StartRegisterWindow(QString::fromLatin1(GetParam().program), started);
  ASSERT_TRUE(started);
  EXPECT_FALSE(window->HlpText1->isVisible());
  EXPECT_FALSE(window->HlpText2->isVisible());
  EXPECT_TRUE(window->Label7->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Programs, CodeTableTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CodeTableCase>& info) {
                           return std::string(info.param.program);
                         });

}  // namespace
}  // namespace brq::test
