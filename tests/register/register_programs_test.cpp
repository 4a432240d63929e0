// The seven language-coded registers, each through the same short path: a
// new code with its own value fields, then a new title record with its own
// default; each program's texts as it shows them.
#include "tests/register/register_fixture.h"

namespace brq::test {
namespace {

struct ProgramCase {
  const char* program;
  const char* tableCode;
  bool language;         // a language step; the codes go into language 2, which has none yet
  bool rate;             // TxtSats
  bool pieces;           // TxtAkod
  bool timeout;          // TidVisa and LblTiden
  bool blankTextGuard;   // "&OK" refuses a blank text
  const char16_t* title;
  const char16_t* listHint;
  const char16_t* textPrompt;   // for code 7
  const char16_t* ratePrompt;   // for code 7
  const char16_t* defaultTitle;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.program; }

const ProgramCase kCases[] = {
    {"BRQS0200", "PT", true, false, true, false, false, u" Vårda PaketTyper!",
     u"Välj PAKETTYPER med [UPP]/[NER] och [ENTER] accepterar!", u"Ange TEXT eller [ENTER] för '7' gällande PAKET-typen!",
     u"", u"PAKETTYPER          "},
    {"BRQV0300", "RK", true, true, false, true, true, u" Vårda RänteSatser!",
     u"Välj RÄNTESATS med [UPP]/[NER] och [ENTER] accepterar!", u"Ange TEXT eller [ENTER] för '7' gällande RÄNTE-sats!",
     u"Ange PROCENT eller [ENTER] för '7' gällande RÄNTE-kod!", u"RÄNTESATS DISKONTO  "},
    {"BRQV0200", "MVS", false, true, false, true, true, u" Vårda MerVärdesSkatter In och Utgående!",
     u"Välj MERVÄRDESSKATT med [UPP]/[NER] och [ENTER] accepterar!",
     u"Ange TEXT eller [ENTER] för '7' gällande MERVÄRDES-skatt!",
     u"Ange PROCENT eller [ENTER] för '7' gällande SKATTE-kod!", u"MERVÄRDESSKATT 0%   "},
    {"BRQS0400", "BE", true, false, false, false, false, u" Vårda BuntEmballage!",
     u"Välj BUNTEMBALLAGE med [UPP]/[NER] och [ENTER] accepterar!",
     u"Ange TEXT eller [ENTER] för '7' gällande BUNT-emballage!", u"", u"BUNTEMBALLAGE       "},
    {"BRQV0500", "LV", true, false, false, true, false, u" Vårda LeveransVillkor!",
     u"Välj LEVERANSVILLKOR med [UPP]/[NER] och [ENTER] accepterar!",
     u"Ange TEXT eller [ENTER] för '7' gällande LEVERANS-villkor!", u"", u"LEVERANSVILLKOR     "},
    {"BRQS0300", "PE", true, false, false, false, false, u" Vårda PaketEmballage!",
     u"Välj PAKETEMBALLAGE med [UPP]/[NER] och [ENTER] accepterar!",
     u"Ange TEXT eller [ENTER] för '7' gällande PAKET-emballage!", u"", u"PAKETEMBALLAGE      "},
    {"BRQV0600", "LS", true, false, false, true, true, u" Vårda LeveransSätt!",
     u"Välj LEVERANSSÄTT med [UPP]/[NER] och [ENTER] accepterar!",
     u"Ange TEXT eller [ENTER] för '7' gällande LEVERANS-sätt!", u"", u"LEVERANSSÄTT        "},
};

class RegisterProgramTest : public RegisterFixture, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(RegisterProgramTest, NewCodeAndNewTitleRecordWithTheProgramsOwnFieldsAndTexts) {
  const ProgramCase& c = GetParam();
  const QString program = QString::fromLatin1(c.program);
  const QString table = QString::fromLatin1(c.tableCode);
  const QString language = c.language ? QStringLiteral("2") : QString();
  ASSERT_TRUE(Start(program));
  EXPECT_EQ(window->windowTitle(), program + QStringLiteral(" · BJÖR · 2022-10-16"));
  EXPECT_EQ(window->RubText->text(), QString::fromUtf16(c.title));
  EXPECT_EQ(window->BrqData->text(), table);
  EXPECT_EQ(window->TxtSats != nullptr, c.rate);
  EXPECT_EQ(window->TxtAkod != nullptr, c.pieces);
  EXPECT_EQ(window->TidVisa != nullptr, c.timeout);
  EXPECT_EQ(window->LblTiden != nullptr, c.timeout);
  EXPECT_EQ(window->TxtSkod != nullptr, c.language);

  if (c.language) {
    EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
    TypeIntoFocus(language);
    EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));  // no codes yet in language 2
  } else {
    EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
    EXPECT_EQ(Status(), QString::fromUtf16(c.listHint));
  }
  TypeIntoFocus(QStringLiteral("7"));
  ASSERT_EQ(window->RecordMode, 1);

  if (c.rate) {
    EXPECT_EQ(FocusName(), QStringLiteral("TxtSats"));
    EXPECT_EQ(Status(), QString::fromUtf16(c.ratePrompt));
    TypeIntoFocus(QStringLiteral("5"));
    PressIntoFocus(Qt::Key_Return);
    EXPECT_EQ(window->TxtSats->text(), QStringLiteral(" 5.00"));
  }
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  EXPECT_EQ(Status(), QString::fromUtf16(c.textPrompt));

  // Enter in the empty text: the guard sends the focus back from "&OK".
  if (!c.pieces) {
    PressIntoFocus(Qt::Key_Return);
    EXPECT_EQ(FocusName(), c.blankTextGuard ? QStringLiteral("TxtText") : QStringLiteral("CmdKlar"));
    if (!c.blankTextGuard) {
      Click(window->CmdBryt);  // back to the start of the new code
      if (c.language) TypeIntoFocus(language);
      TypeIntoFocus(QStringLiteral("7"));
      if (c.rate) PressIntoFocus(Qt::Key_Return);
    }
    ASSERT_EQ(FocusName(), QStringLiteral("TxtText"));
  }
  TypeIntoFocus(QStringLiteral("provtext"));
  PressIntoFocus(Qt::Key_Return);
  if (c.pieces) TypeIntoFocus(QStringLiteral("4"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);

  const QString key = table + language + QStringLiteral("7");
  EXPECT_EQ(ExportedRecords().value(key),
            RegisterRecordText(key, c.rate ? QStringLiteral("   5.00") : QString(), QStringLiteral("PROVTEXT"),
                               c.pieces ? QStringLiteral("4") : QString(), QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(Status(), QString::fromUtf16(c.listHint));
  EXPECT_TRUE(ListItems().contains(c.rate ? QStringLiteral("7  5.00") : QStringLiteral("7 PROVTEXT            ")))
      << ListItems().join(QLatin1Char('|')).toStdString();

  // The title record: without a language the demo has one already, deleted first.
  if (!c.language) {
    TypeIntoFocus(QStringLiteral("0"));
    ASSERT_EQ(window->RecordMode, 2);
    seams->boxes.Then(QStringLiteral("CmdJa"));
    Click(window->CmdBort);
  }
  TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(window->RecordMode, 1);
  EXPECT_EQ(window->TxtText->text(), QString::fromUtf16(c.defaultTitle));
  EXPECT_EQ(window->TxtText->text().size(), 20);
  if (c.rate) {
    EXPECT_EQ(window->TxtSats->text(), QStringLiteral(" 0.00"));
  }
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  const QString titleKey = table + language + QStringLiteral("0");
  EXPECT_EQ(ExportedRecords().value(titleKey),
            RegisterRecordText(titleKey, c.rate ? QStringLiteral("   0.00") : QString(),
                               QString::fromUtf16(c.defaultTitle), QString(), QStringLiteral("BJÖR"), kToday));

  // An existing record runs the edit time-out only where the program has one.
  TypeIntoFocus(QStringLiteral("7"));
  ASSERT_EQ(window->RecordMode, 2);
  if (c.timeout) {
    EXPECT_TRUE(window->TidVisa->isActive());
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_P(RegisterProgramTest, RewrittenRecordKeepsTheFieldsTheWindowDoesNotShowAndNamesItByItsText) {
  const ProgramCase& c = GetParam();
  const QString table = QString::fromLatin1(c.tableCode);
  const QString key = table + (c.language ? QStringLiteral("0") : QString()) + QStringLiteral("5");
  // Written by another program: every field filled, D1 with a rate's form.
  const auto record = [&](const QString& text, const QString& signatur, const QString& datum) {
    return FixText(key, 4) + QStringLiteral("   1.25") + QStringLiteral("ABC") + QStringLiteral("XY") +
           FixText(text, 20) + QStringLiteral("4") + QStringLiteral("ZZ") + signatur + datum;
  };
  ASSERT_TRUE(ImportRecords({record(QStringLiteral("GAMMAL"), QStringLiteral("ANNA"), QStringLiteral("20200101"))}));
  ASSERT_TRUE(Start(QString::fromLatin1(c.program)));
  if (c.language) TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
  TypeIntoFocus(QStringLiteral("5"));
  ASSERT_EQ(window->RecordMode, 2);
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("5 GAMMAL              "));
  EXPECT_EQ(window->LblDatum->text(), QStringLiteral("20200101"));
  if (c.rate) {
    EXPECT_EQ(window->PreviousText, QStringLiteral(" 1.25"));  // the focused field emptied itself
    PressIntoFocus(Qt::Key_Return);  // the rate kept
  }
  TypeIntoFocus(QStringLiteral("ny"));
  PressIntoFocus(Qt::Key_Return);
  if (c.pieces) PressIntoFocus(Qt::Key_Return);  // the pieces code kept
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(key), record(QStringLiteral("NY"), QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_P(RegisterProgramTest, EveryTextIsShownWholeAndEachCaptionStandsOverItsOwnFieldAlone) {
  ASSERT_TRUE(Start(QString::fromLatin1(GetParam().program)));
  // Every label shows its whole text: captions, the table code and the
  // language names on their line, the notes and help texts in their lines.
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    SCOPED_TRACE(l->objectName().toStdString() + ": " + l->text().toStdString());
    const int flags = l->wordWrap() ? int(Qt::TextWordWrap) : 0;
    const QSize text =
        l->fontMetrics().boundingRect(QRect(0, 0, l->contentsRect().width(), 10000), flags, l->text()).size();
    EXPECT_LE(text.width(), l->contentsRect().width());
    EXPECT_LE(text.height(), l->contentsRect().height());
  }
  // The captions run into no other caption and no field.
  const QStringList captions = {"Label4", "Label1", "Label14", "Label2", "Label12", "Label11", "Label13"};
  const QStringList fields = {"TxtSkod", "CboData", "LblDatum", "LblIndex", "LblTyp",
                              "TxtData", "TxtSats", "TxtText", "TxtAkod"};
  QList<QWidget*> placed;
  for (const QString& name : captions + fields)
    if (auto* w = window->findChild<QWidget*>(name); w && w->isVisible()) placed << w;
  for (const QString& name : captions) {
    QWidget* caption = window->findChild<QWidget*>(name);
    if (!caption || !caption->isVisible()) continue;
    for (QWidget* other : placed) {
      if (other == caption) continue;
      EXPECT_FALSE(caption->geometry().intersects(other->geometry()))
          << name.toStdString() << " runs into " << other->objectName().toStdString();
    }
  }
  // Each value caption stands over its own field.
  const std::pair<const char*, QWidget*> valueRow[] = {
      {"Label2", window->TxtData}, {"Label12", window->TxtSats}, {"Label11", window->TxtText}, {"Label13", window->TxtAkod}};
  for (const auto& [name, field] : valueRow) {
    if (!field) continue;
    const QRect caption = window->findChild<QWidget*>(QLatin1String(name))->geometry();
    SCOPED_TRACE(name);
    EXPECT_LT(caption.bottom(), field->y());
    EXPECT_LT(caption.left(), field->geometry().right());
    EXPECT_GT(caption.right(), field->x());
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, RegisterProgramTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                           return std::string(info.param.program);
                         });

using RegisterFieldTest = RegisterFixture;

TEST_F(RegisterFieldTest, RateFieldEmptiesOnARefusedTextAndTakesADecimalComma) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0200")));
  TypeIntoFocus(QStringLiteral("8"));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtSats"));
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("x"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).title, QStringLiteral("Felmeddelande"));
  EXPECT_EQ(window->TxtSats->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSats"));
  // Five characters are the whole rate: the text field follows by itself.
  TypeIntoFocus(QStringLiteral("12,50"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  EXPECT_EQ(window->TxtSats->text(), QStringLiteral("12.50"));
  TypeIntoFocus(QStringLiteral("moms"));
  PressIntoFocus(Qt::Key_Return);
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("MVS8")),
            RegisterRecordText(QStringLiteral("MVS8"), QStringLiteral("  12.50"), QStringLiteral("MOMS"), QString(),
                               QStringLiteral("BJÖR"), kToday));
  EXPECT_TRUE(ListItems().contains(QStringLiteral("8 12.50")));
  // "&AvBryt" without a language step leads back to the list.
  TypeIntoFocus(QStringLiteral("8"));
  ASSERT_EQ(window->RecordMode, 2);
  Click(window->CmdBryt);
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("MVS8")), 0);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterFieldTest, BundlePackagingTakesARefusedLanguageCharacterAwayAndKeepsTheFocus) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0400")));
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("k"));
  EXPECT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(window->TxtSkod->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  TypeIntoFocus(QStringLiteral("0"));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(ListItems(), (QStringList{QStringLiteral("0 BUNTEMBALLAGE       "), QStringLiteral("1 STÅLBAND            ")}));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

}  // namespace
}  // namespace brq::test
