// The seven language-coded registers, each through the same short path: a
// new code with its own value fields, then a new title record with its own
// default; each program's texts as it shows them; each window's fixed texts,
// captions and switches as the user sees them.
#include <QRegularExpression>

#include "platform/colours.h"
#include "tests/register/register_fixture.h"
#include "tests/support/layoutcheck.h"

namespace brq::test {
namespace {

struct ProgramCase {
  const char* program;
  // Prefix of every record key the test builds: key is tableCode, then the language digit when
  // there is a language step, then the code, e.g. "RK" + "2" + "7" gives "RK27", and "MVS" + "" +
  // "7" gives "MVS7".
  const char* tableCode;
  bool language;         // a language step; the codes go into language 2, which has none yet
  // When true, the test types "5" into TxtSats and expects " 5.00" on screen, "   5.00" in the
  // exported record and "7  5.00" in the list; when false, TxtSats must not exist at all.
  bool rate;             // TxtSats
  // When true, the test types "4" into TxtAkod after the text and skips the blank-text step,
  // because Enter in the text then leads to TxtAkod rather than toward "&OK".
  bool pieces;           // TxtAkod
  bool timeout;          // TidVisa and LblTiden
  bool blankTextGuard;   // "&OK" refuses a blank text
  // Compared with RubText right after start.
  const char16_t* title;
  // Status text expected whenever the focus rests on CboData, both at start without a language
  // step and after each save.
  const char16_t* listHint;
  const char16_t* textPrompt;   // for code 7
  const char16_t* ratePrompt;   // for code 7
  // Text a new title record (code 0) gets without typing; the test also checks it is exactly 20
  // characters, so the trailing blanks are part of the value.
  const char16_t* defaultTitle;
};

// Lets googletest name a failing case by its program code instead of dumping the struct's bytes.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.program; }

// One row per program. Only BRQV0200 has no language step, only BRQS0200 has a pieces field, and
// only BRQV0300 and BRQV0200 have a rate. ratePrompt is read only where rate is true, so the other
// rows leave it empty.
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

// Drives one full path per program: a new code 7, then a new title record 0, then reopening 7 for
// edit. Each step asserts focus and RecordMode first, because the typed input lands wherever the
// focus is.
TEST_P(RegisterProgramTest, NewCodeAndNewTitleRecordWithTheProgramsOwnFieldsAndTexts) {
  const ProgramCase& c = GetParam();
  const QString program = QString::fromLatin1(c.program);
  const QString table = QString::fromLatin1(c.tableCode);
  // Empty without a language step, so the same concatenation below yields keys with or without the
  // language digit.
  const QString language = c.language ? QStringLiteral("2") : QString();
  // ASSERT rather than EXPECT, since every later line dereferences window.
  ASSERT_TRUE(Start(program));
  // The title carries the program code followed by the fixture's user signature and date.
  EXPECT_EQ(window->windowTitle(), program + QStringLiteral(" · BJÖR · 2022-10-16"));
  EXPECT_EQ(window->RubText->text(), QString::fromUtf16(c.title));
  EXPECT_EQ(window->BrqData->text(), table);
  // Presence is compared in both directions: a field the program should not have fails the test as
  // surely as a missing one.
  EXPECT_EQ(window->TxtSats != nullptr, c.rate);
  EXPECT_EQ(window->TxtAkod != nullptr, c.pieces);
  EXPECT_EQ(window->TidVisa != nullptr, c.timeout);
  EXPECT_EQ(window->LblTiden != nullptr, c.timeout);
  EXPECT_EQ(window->TxtSkod != nullptr, c.language);

  // With a language step the focus starts in TxtSkod; because language 2 has no codes, typing it
  // skips the list and lands directly in TxtData.
  if (c.language) {
    EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
    TypeIntoFocus(language);
    EXPECT_EQ(FocusName(), QStringLiteral("TxtData"));  // no codes yet in language 2
  } else {
    EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
    EXPECT_EQ(Status(), QString::fromUtf16(c.listHint));
  }
  // A code not yet in the register opens a new record, RecordMode 1; a code that exists gives
  // RecordMode 2, as the later steps show.
  TypeIntoFocus(QStringLiteral("7"));
  ASSERT_EQ(window->RecordMode, 1);
  // Only windows that have LblTyp are checked; BRQV0300 and BRQV0200 have none.
  if (window->LblTyp) {
    EXPECT_EQ(window->LblTyp->text(), QStringLiteral("NYSKAPA"));
  }

  // The rate comes before the text. "5" plus Enter is shown right-aligned with two decimals in
  // five characters, " 5.00", and exported seven wide, "   5.00".
  if (c.rate) {
    EXPECT_EQ(FocusName(), QStringLiteral("TxtSats"));
    EXPECT_EQ(Status(), QString::fromUtf16(c.ratePrompt));
    TypeIntoFocus(QStringLiteral("5"));
    PressIntoFocus(Qt::Key_Return);
    EXPECT_EQ(window->TxtSats->text(), QStringLiteral(" 5.00"));
  }
  // Each program reaches TxtText with its own prompt, whichever fields came before.
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  EXPECT_EQ(Status(), QString::fromUtf16(c.textPrompt));

  // Enter in the empty text: the guard sends the focus back from "&OK".
  if (!c.pieces) {
    // Where there is no guard, the focus reaches CmdKlar with an empty text. The test cancels with
    // CmdBryt and replays the language, the code and, for rate programs, the rate Enter, so it is
    // back in an empty TxtText either way.
    PressIntoFocus(Qt::Key_Return);
    EXPECT_EQ(FocusName(), c.blankTextGuard ? QStringLiteral("TxtText") : QStringLiteral("CmdKlar"));
    if (!c.blankTextGuard) {
      Click(window->CmdBryt);  // back to the start of the new code
      if (c.language) TypeIntoFocus(language);
      TypeIntoFocus(QStringLiteral("7"));
      if (c.rate) PressIntoFocus(Qt::Key_Return);
    }
    // ASSERT, because "provtext" must land in TxtText for the exported record to match.
    ASSERT_EQ(FocusName(), QStringLiteral("TxtText"));
  }
  // Typed in lower case; the exported record holds "PROVTEXT", so the text is stored upper-cased.
  TypeIntoFocus(QStringLiteral("provtext"));
  PressIntoFocus(Qt::Key_Return);
  // The single pieces digit alone moves the focus on: the next line expects CmdKlar without
  // another Enter.
  if (c.pieces) TypeIntoFocus(QStringLiteral("4"));
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);

  const QString key = table + language + QStringLiteral("7");
  // RegisterRecordText builds the expected stored line from key, rate, text, pieces, signature and
  // date; empty strings stand for fields the program does not have.
  EXPECT_EQ(ExportedRecords().value(key),
            RegisterRecordText(key, c.rate ? QStringLiteral("   5.00") : QString(), QStringLiteral("PROVTEXT"),
                               c.pieces ? QStringLiteral("4") : QString(), QStringLiteral("BJÖR"), kToday));
  // After a save the focus returns to the list with the list hint in the status.
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(Status(), QString::fromUtf16(c.listHint));
  // A rate program lists code and rate; the others list code, a blank, and the text padded to 20:
  // "PROVTEXT" plus 12 blanks. On failure all items are printed joined by '|'.
  EXPECT_TRUE(ListItems().contains(c.rate ? QStringLiteral("7  5.00") : QStringLiteral("7 PROVTEXT            ")))
      << ListItems().join(QLatin1Char('|')).toStdString();

  // The title record: without a language the demo has one already, deleted first.
  if (!c.language) {
    // "0" on the list opens the demo's existing title record, RecordMode 2, so it can be deleted
    // and then created again like in the other programs.
    TypeIntoFocus(QStringLiteral("0"));
    ASSERT_EQ(window->RecordMode, 2);
    // The answer is queued before the click, because the confirmation box opens inside Click.
    seams->boxes.Then(QStringLiteral("CmdJa"));
    Click(window->CmdBort);
  }
  // Code 0 is now free in every program, so this opens a new title record, RecordMode 1, filled
  // with the default title.
  TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(window->RecordMode, 1);
  EXPECT_EQ(window->TxtText->text(), QString::fromUtf16(c.defaultTitle));
  EXPECT_EQ(window->TxtText->text().size(), 20);
  if (c.rate) {
    EXPECT_EQ(window->TxtSats->text(), QStringLiteral(" 0.00"));
  }
  // The title record needs no input: the focus goes straight to CmdKlar.
  EXPECT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  // E.g. "PT" + "2" + "0" = "PT20". The pieces field is expected empty here even for BRQS0200,
  // where the new code 7 got "4".
  const QString titleKey = table + language + QStringLiteral("0");
  EXPECT_EQ(ExportedRecords().value(titleKey),
            RegisterRecordText(titleKey, c.rate ? QStringLiteral("   0.00") : QString(),
                               QString::fromUtf16(c.defaultTitle), QString(), QStringLiteral("BJÖR"), kToday));

  // An existing record runs the edit time-out only where the program has one.
  TypeIntoFocus(QStringLiteral("7"));
  // Code 7 was saved above, so it now opens as an existing record.
  ASSERT_EQ(window->RecordMode, 2);
  if (window->LblTyp) {
    EXPECT_EQ(window->LblTyp->text(), QStringLiteral("EDITERA"));
  }
  if (c.timeout) {
    // Only programs with TidVisa start it on entering edit mode; the others have no such member to
    // test.
    EXPECT_TRUE(window->TidVisa->isActive());
  }
  // Counts message boxes that appeared with no queued answer; zero means no step raised a box the
  // test did not expect.
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// Seeds code 5 with every field filled, rewrites only its text, and expects every other field to
// come back unchanged apart from signature and date.
TEST_P(RegisterProgramTest, RewrittenRecordKeepsTheFieldsTheWindowDoesNotShowAndNamesItByItsText) {
  const ProgramCase& c = GetParam();
  const QString table = QString::fromLatin1(c.tableCode);
  // Language programs use language "0" in the key, e.g. "PT" + "0" + "5" = "PT05"; BRQV0200 gets
  // "MVS5".
  const QString key = table + (c.language ? QStringLiteral("0") : QString()) + QStringLiteral("5");
  // Written by another program: every field filled, D1 with a rate's form.
  const auto record = [&](const QString& text, const QString& signatur, const QString& datum) {
    // Layout in order: key padded to 4, a seven-wide rate, "ABC", "XY", text padded to 20, pieces
    // "4", "ZZ", signature, date. The same lambda with new text, signature and date gives the
    // expected result, so any field the window drops or reformats fails the comparison.
    return FixText(key, 4) + QStringLiteral("   1.25") + QStringLiteral("ABC") + QStringLiteral("XY") +
           FixText(text, 20) + QStringLiteral("4") + QStringLiteral("ZZ") + signatur + datum;
  };
  // Imported before Start, so the program sees the record when it loads.
  ASSERT_TRUE(ImportRecords({record(QStringLiteral("GAMMAL"), QStringLiteral("ANNA"), QStringLiteral("20200101"))}));
  ASSERT_TRUE(Start(QString::fromLatin1(c.program)));
  // In language 0 code 5 exists, so the focus lands on the list rather than TxtData.
  if (c.language) TypeIntoFocus(QStringLiteral("0"));
  ASSERT_EQ(FocusName(), QStringLiteral("CboData"));
  TypeIntoFocus(QStringLiteral("5"));
  ASSERT_EQ(window->RecordMode, 2);
  // The list entry shows the code, a blank and the stored text padded to 20.
  EXPECT_EQ(window->CboData->currentText(), QStringLiteral("5 GAMMAL              "));
  // LblDatum shows the stored date as written, not reformatted.
  EXPECT_EQ(window->LblDatum->text(), QStringLiteral("20200101"));
  if (c.rate) {
    EXPECT_EQ(window->PreviousText, QStringLiteral(" 1.25"));  // the focused field emptied itself
    PressIntoFocus(Qt::Key_Return);  // the rate kept
  }
  // Typed into TxtText in every program, since the rate step above has already moved on; exported
  // as "NY".
  TypeIntoFocus(QStringLiteral("ny"));
  PressIntoFocus(Qt::Key_Return);
  if (c.pieces) PressIntoFocus(Qt::Key_Return);  // the pieces code kept
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  Click(window->CmdKlar);
  // Even programs without a rate must write "   1.25" back in its seven-wide form, and the pieces
  // "4" must survive where no pieces field is shown.
  EXPECT_EQ(ExportedRecords().value(key), record(QStringLiteral("NY"), QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// Layout only: checks are made on the window as it stands right after start, before any code is
// chosen.
TEST_P(RegisterProgramTest, EveryTextIsShownWholeAndEachCaptionStandsOverItsOwnFieldAlone) {
  ASSERT_TRUE(Start(QString::fromLatin1(GetParam().program)));
  // Every label shows its whole text: captions, the table code and the
  // language names on their line, the notes and help texts in their lines.
  ExpectEveryLabelTextWhole(window.get());
  // The captions run into no other caption and no field.
  const QStringList captions = {"Label4", "Label1", "Label14", "Label2", "Label12", "Label11", "Label13"};
  // The same two lists serve all seven programs, although several of these fields exist only in
  // some windows.
  const QStringList fields = {"TxtSkod", "CboData", "LblDatum", "LblIndex", "LblTyp",
                              "TxtData", "TxtSats", "TxtText", "TxtAkod"};
  ExpectNoOverlap(NamedControls(window.get(), captions + fields, Unplaced::Skip), captions);
  // Each value caption stands over its own field.
  const std::pair<const char*, QWidget*> valueRow[] = {
      {"Label2", window->TxtData}, {"Label12", window->TxtSats}, {"Label11", window->TxtText}, {"Label13", window->TxtAkod}};
  // Fields the program lacks are null and skipped. A caption must end above its field's top and
  // overlap it horizontally: caption 10 to 60 over a field at 40 to 120 passes, since 10 < 120 and
  // 60 > 40.
  for (const auto& [name, field] : valueRow) {
    if (!field) continue;
    const QRect caption = window->findChild<QWidget*>(QLatin1String(name))->geometry();
    SCOPED_TRACE(name);
    EXPECT_LT(caption.bottom(), field->y());
    EXPECT_LT(caption.left(), field->geometry().right());
    EXPECT_GT(caption.right(), field->x());
  }
}

// Instances are named by program code, e.g. Programs/RegisterProgramTest.….../BRQS0200; the codes
// are letters and digits only, which googletest accepts as names.
INSTANTIATE_TEST_SUITE_P(Programs, RegisterProgramTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                           return std::string(info.param.program);
                         });

// What each window shows before any code is chosen, written out here as the
// program's design gives it (not taken from the settings rows, so that a row
// that drifts from the design is seen).
struct WindowCase {
  const char* program;
  // Design size in twips; the test converts it with TwipsToPixels and compares the result with the
  // window size exactly.
  int widthTwips;
  int heightTwips;
  // Unused trailing entries are left null by the designated initializers and are skipped when the
  // expected notes are built; BRQS0200, BRQS0400 and BRQS0300 have one note each.
  const char16_t* notes[3];  // the frame "Notera", top to bottom
  const char16_t* helpText;  // HlpText1
  // Compared with ForeColourOf(HlpText1); the rows use either colour::Navy or colour::Red.
  std::uint32_t helpColour;
  // The " - " breaks inside words in these texts are part of the expected strings and are compared
  // as they stand.
  const char16_t* allowedCodes;  // Label7
  // Captions; nullptr where the window has no such field.
  const char16_t* languageCaption;  // Label4
  const char16_t* listCaption;      // Label1
  const char16_t* codeCaption;      // Label2
  const char16_t* rateCaption;      // Label12
  const char16_t* textCaption;      // Label11
  const char16_t* piecesCaption;    // Label13
  bool typeLabel;             // Label14 "Typ:" and LblTyp
  bool codeCentred;           // TxtData
  bool languageCentred;       // TxtSkod
  bool helpFlagBeforeRights;  // start-up: the help flag step before the rights check
};

// Names a failing window case by its program code.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.program; }

// One row per program, in the same order as kCases. The texts are written out in full, so any
// difference in spacing, including double blanks, fails the comparison.
const WindowCase kWindows[] = {
    {
        .program = "BRQS0200",
        .widthTwips = 7575,
        .heightTwips = 6285,
        .notes = {u"Notera att PaketTyperna användes för kompletterande uppgift till PaketIdentifiering och "
                  u"registrering av KontraktPositioner för RZQ repekttive OXJ-systemet."},
        .helpText = u"Alla registrerade PaketTyper gäller för VENK- applikationens samtliga SystemPrefix      "
                    u"oberoende FöretagsIdentitet.",
        .helpColour = colour::Navy,
        .allowedCodes = u"Endast PaketTyper med TypKoden 0 till 9 kan anges!",
        .languageCaption = u"Språkkoden:",
        .listCaption = u"PaketTyp",
        .codeCaption = u"Pakettyp",
        .rateCaption = nullptr,
        .textCaption = u"Klartext",
        .piecesCaption = u"Kod",
        .typeLabel = true,
        .codeCentred = false,
        .languageCentred = false,
        .helpFlagBeforeRights = false,
    },
    {
        .program = "BRQV0300",
        .widthTwips = 7350,
        .heightTwips = 7185,
        .notes = {u"Alla registrerade RänteSatser gäller för VENK-applikationens samtliga SystemPre- fix "
                  u"oberoende FöretagsIdentitet.",
                  u"Notera att nya RänteSatser kan kräva uppdateringar av KontoNummer som är un- derställda "
                  u"tidigare upplag- da RänteKoder! (Se DQX-V14 programmet)",
                  u"Alla registrerade RänteSatser gäller för VENK-applikationens samtliga ingående och "
                  u"installerade SystemPrefix oberoende FöretagsIdentitet."},
        .helpText = u"Ta inte bort en RänteKod som har angivets i något av de system som ingår i "
                    u"VENK-applikationen!",
        .helpColour = colour::Red,
        .allowedCodes = u"Endast RänteSatser med RänteKoden 0 till 9 kan anges!",
        .languageCaption = u"Språk:",
        .listCaption = u"Räntesats:",
        .codeCaption = u"Kod",
        .rateCaption = u"Procentsats",
        .textCaption = u"Upplysning",
        .piecesCaption = nullptr,
        .typeLabel = false,
        .codeCentred = true,
        .languageCentred = false,
        .helpFlagBeforeRights = true,
    },
    {
        .program = "BRQV0200",
        .widthTwips = 7350,
        .heightTwips = 6285,
        .notes = {u"Alla registrerade SkatteSatser gäller för VENK-applikationens samtliga SystemPre- fix "
                  u"oberoende FöretagsIdentitet.",
                  u"Notera att nya MerVärdesSkatter kan kräva uppdateringar av KontoNummer som är "
                  u"underställda alla tidigare upplagda SkatteKoder! (Se DQX-V14 programmet)",
                  u"Ange MervärdesSkattens fält för gällande KlarText så att den kan användas som gällande "
                  u"TextUpplysningar för utskrift via DQX-systemets SkatteDeklarationen."},
        .helpText = u"Ta inte bort en SkatteKod som har angivets i något av de system som ingår i VENK- "
                    u"applikationen!",
        .helpColour = colour::Red,
        .allowedCodes = u"Endast MerVärdesSkatter med SkatteKoden 0 till 9 kan anges!",
        .languageCaption = nullptr,
        .listCaption = u"Mervärdesskatt:",
        .codeCaption = u"Kod",
        .rateCaption = u"Procentsats",
        .textCaption = u"Upplysning",
        .piecesCaption = nullptr,
        .typeLabel = false,
        .codeCentred = true,
        .languageCentred = false,
        .helpFlagBeforeRights = true,
    },
    {
        .program = "BRQS0400",
        .widthTwips = 7575,
        .heightTwips = 6285,
        .notes = {u"Notera att BuntEmballage användes för kompletterande uppgift till PaketIdentifiering "
                  u"och registrering av KontraktPositioner för RZQ repekttive OXJ-systemet."},
        .helpText = u"Alla registrerade PaketEmballage gäller för VENK- applikationens samtliga SystemPrefix  "
                    u"    oberoende FöretagsIdentitet.",
        .helpColour = colour::Navy,
        .allowedCodes = u"Endast PaketEmballage med EmballageKoden 0 till 9 kan anges!",
        .languageCaption = u"Språkkoden:",
        .listCaption = u"BuntEmballage",
        .codeCaption = u"Buntemballage",
        .rateCaption = nullptr,
        .textCaption = u"Klartext",
        .piecesCaption = nullptr,
        .typeLabel = true,
        .codeCentred = false,
        .languageCentred = false,
        .helpFlagBeforeRights = false,
    },
    {
        .program = "BRQV0500",
        .widthTwips = 7575,
        .heightTwips = 6735,
        .notes = {u"Notera att LeveransVillkoren kan användes för In och UtLeveranser och att eventu- ell "
                  u"åtskillnad av dessa utföres av användaren med hjälp av angivna LeveransKoder.",
                  u"Alla registrerade LeveransVillkor gäller för VENK-applikationens samtliga ingående och "
                  u"installerade SystemPrefix oberoende FöretagsIdentitet."},
        .helpText = u"Ta inte bort en LeveransKod som har angivets i något av de system som ingår i "
                    u"VENK-applikationen!",
        .helpColour = colour::Red,
        .allowedCodes = u"Endast LeveransVillkor med LeveransKoden 0 till 9 kan anges!",
        .languageCaption = u"Språk:",
        .listCaption = u"LeveransVillkor",
        .codeCaption = u"Kod",
        .rateCaption = nullptr,
        .textCaption = u"Upplysning",
        .piecesCaption = nullptr,
        .typeLabel = true,
        .codeCentred = true,
        .languageCentred = true,
        .helpFlagBeforeRights = true,
    },
    {
        .program = "BRQS0300",
        .widthTwips = 7575,
        .heightTwips = 6285,
        .notes = {u"Notera att PaketEmballage användes för kompletterande uppgift till PaketIdentifier- ing "
                  u"och registrering av KontraktPositioner för RZQ repekttive OXJ-systemet."},
        .helpText = u"Alla registrerade PaketEmballage gäller för VENK- applikationens samtliga SystemPrefix  "
                    u"    oberoende FöretagsIdentitet.",
        .helpColour = colour::Navy,
        .allowedCodes = u"Endast PaketEmballage med EmballageKoden 0 till 9 kan anges!",
        .languageCaption = u"Språkkoden:",
        .listCaption = u"PaketEmballage",
        .codeCaption = u"Paketemballage",
        .rateCaption = nullptr,
        .textCaption = u"Klartext",
        .piecesCaption = nullptr,
        .typeLabel = true,
        .codeCentred = false,
        .languageCentred = false,
        .helpFlagBeforeRights = false,
    },
    {
        .program = "BRQV0600",
        .widthTwips = 7575,
        .heightTwips = 6735,
        .notes = {u"Notera att LeveransSätten kan användes för In och UtLeveranser och att eventuell "
                  u"åtskillnad av dessa utföres av användaren med hjälp av angivna LeveransKoder.",
                  u"Alla registrerade LeveransSätt gäller för VENK-applikationens samtliga ingående och "
                  u"installerade SystemPrefix oberoende FöretagsIdentitet."},
        .helpText = u"Ta inte bort en LeveransKod som har angivets i något av de system som ingår i "
                    u"VENK-applikationen!",
        .helpColour = colour::Red,
        .allowedCodes = u"Endast LeveransSätt med LeveransKoden 0 till 9 kan anges!",
        .languageCaption = u"Språk:",
        .listCaption = u"LeveransSätt",
        .codeCaption = u"Kod",
        .rateCaption = nullptr,
        .textCaption = u"Upplysning",
        .piecesCaption = nullptr,
        .typeLabel = true,
        .codeCentred = true,
        .languageCentred = true,
        .helpFlagBeforeRights = true,
    },
};

// Expected foreground of every visible note in Frame1 and of Label7.
constexpr std::uint32_t kNoteGrey = 0x808080;

// Texts compared as UTF-8, so that a failure shows them readably.
std::string U8(const QString& text) { return text.toStdString(); }
// Both overloads turn a text into UTF-8, so EXPECT_EQ prints both sides as readable text rather
// than as QString internals.
std::string U8(const char16_t* text) { return QString::fromUtf16(text).toStdString(); }

class RegisterWindowTextsTest : public RegisterFixture, public ::testing::WithParamInterface<WindowCase> {
 protected:
  // Returns null when the window has no QLabel child of that name; findChild searches the whole
  // tree below the window.
  QLabel* LabelNamed(const char* name) const { return window->findChild<QLabel*>(QLatin1String(name)); }
  // The caption `name` shows `text`; a caption the window does not have is not there at all.
  void ExpectCaption(const char* name, const char16_t* text) const {
    SCOPED_TRACE(name);
    QLabel* label = LabelNamed(name);
    if (!text) {
      EXPECT_FALSE(label && label->isVisible()) << U8(label->text());
      return;
    }
    // An ASSERT here returns from this helper only, so the calling test goes on to its next
    // caption.
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(U8(label->text()), U8(text));
  }
};

TEST_P(RegisterWindowTextsTest, WindowShowsTheProgramsNotesHelpAllowedCodesCaptionsAndSwitches) {
  const WindowCase& c = GetParam();
  ASSERT_TRUE(Start(QString::fromLatin1(c.program)));
  // Exact size, so a change in either design dimension or in TwipsToPixels shows here.
  EXPECT_EQ(window->size(), QSize(TwipsToPixels(c.widthTwips), TwipsToPixels(c.heightTwips)));

  // The notes: the frame's caption, then its labels from the top.
  ASSERT_TRUE(window->Frame1);
  QLabel* frameCaption = window->Frame1->findChild<QLabel*>(QStringLiteral("Frame1Caption"));
  ASSERT_TRUE(frameCaption);
  EXPECT_EQ(U8(frameCaption->text()), "Notera");
  QList<QLabel*> notes;
  // findChildren also finds labels nested deeper in the frame; the caption is left out and hidden
  // labels are skipped, so only visible notes are compared.
  for (QLabel* l : window->Frame1->findChildren<QLabel*>())
    if (l != frameCaption && l->isVisible()) notes << l;
  // Ordered by y so the shown notes line up with the row's notes array, which lists them from the
  // top.
  std::sort(notes.begin(), notes.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
  std::vector<std::string> expectedNotes;
  for (const char16_t* note : c.notes)
    if (note) expectedNotes.push_back(U8(note));
  std::vector<std::string> shownNotes;
  for (QLabel* l : notes) shownNotes.push_back(U8(l->text()));
  EXPECT_EQ(shownNotes, expectedNotes);
  for (QLabel* l : notes) EXPECT_EQ(ForeColourOf(l), kNoteGrey) << l->objectName().toStdString();

  EXPECT_TRUE(window->HlpText1->isVisible());
  EXPECT_EQ(U8(window->HlpText1->text()), U8(c.helpText));
  EXPECT_EQ(ForeColourOf(window->HlpText1), c.helpColour);
  EXPECT_TRUE(window->Label7->isVisible());
  EXPECT_EQ(U8(window->Label7->text()), U8(c.allowedCodes));
  EXPECT_EQ(ForeColourOf(window->Label7), kNoteGrey);

  ExpectCaption("Label4", c.languageCaption);
  ExpectCaption("Label1", c.listCaption);
  ExpectCaption("Label2", c.codeCaption);
  ExpectCaption("Label12", c.rateCaption);
  ExpectCaption("Label11", c.textCaption);
  ExpectCaption("Label13", c.piecesCaption);
  ExpectCaption("Label14", c.typeLabel ? u"Typ:" : nullptr);
  EXPECT_EQ(window->LblTyp != nullptr && window->LblTyp->isVisible(), c.typeLabel);
  // The language panel's heading goes with the language field.
  ExpectCaption("Label8", c.languageCaption ? u"Kod Språk" : nullptr);

  // Only the horizontal bits are compared, so vertical alignment flags set on the field do not
  // affect the result.
  EXPECT_EQ(window->TxtData->alignment() & Qt::AlignHorizontal_Mask,
            c.codeCentred ? Qt::AlignHCenter : Qt::AlignLeft);
  // TxtSkod exists only in programs with a language step, so BRQV0200 is skipped here.
  if (window->TxtSkod) {
    EXPECT_EQ(window->TxtSkod->alignment() & Qt::AlignHorizontal_Mask,
              c.languageCentred ? Qt::AlignHCenter : Qt::AlignLeft);
  }
  // Where TxtAkod exists it is centred in every row, so no switch is needed for it.
  if (window->TxtAkod) {
    EXPECT_EQ(window->TxtAkod->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  }
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

// Two starts of the same program: first a normal user with the help flag off, then a user without
// rights, where the start-up is cut short.
TEST_P(RegisterWindowTextsTest, HelpTextIsHiddenWhenTurnedOffAndTheFlagStepStandsWhereTheProgramHasIt) {
  const WindowCase& c = GetParam();
  const QString program = QString::fromLatin1(c.program);
  // The third argument "N" is the setting under which HlpText1 is expected hidden after a full
  // start.
  PrepareProgramStart(program, QStringLiteral("BJÖR"), QStringLiteral("N"));
  bool started = false;
  window = StartRegisterWindow(program, started);
  ASSERT_TRUE(started);
  EXPECT_TRUE(window->HlpText1->isHidden());
  // The first window is destroyed and channels are closed before the second start, so nothing
  // opened by the first run carries over.
  window.reset();
  CloseAllChannels();

  // A user without rights: the start-up stops at the rights check, so the
  // help label is hidden only where the flag step comes before it.
  ASSERT_TRUE(InstallMenu());
  PrepareProgramStart(program, QStringLiteral("GÄST"), QStringLiteral("N"));
  // Built directly instead of through StartRegisterWindow, so that Load can be called inside
  // EXPECT_THROW.
  window = std::make_unique<RegisterWindow>(*FindRegisterProgram(program));
  // The refusal box is answered with CmdExit, after which Load ends by throwing ProgramEnded.
  seams->boxes.Then(QStringLiteral("CmdExit"));
  EXPECT_THROW(window->Load(), ProgramEnded);
  // Exactly one box must have appeared, and its text must name the program refused; BoxLog prints
  // every box seen when either check fails.
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_TRUE(seams->boxes.seen.at(0).text.contains(QStringLiteral("tillåts EJ anropa ") + program))
      << BoxLog();
  // Hidden only where the help flag step ran before the rights check stopped the start-up.
  EXPECT_EQ(window->HlpText1->isHidden(), c.helpFlagBeforeRights);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, RegisterWindowTextsTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                           // Same naming as the program cases, one instance per program code.
                           return std::string(info.param.program);
                         });

using RegisterFieldTest = RegisterFixture;

// The package types' frame "Kodvärden": the digits and their meanings one a
// line, the note wrapped in its frame.
TEST_F(RegisterFieldTest, PackageTypesShowTheirPiecesCodesBesideTheirMeanings) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  // Frame2 exists only in BRQS0200 among these windows, so this test starts that program alone.
  auto* frame2 = window->findChild<QFrame*>(QStringLiteral("Frame2"));
  ASSERT_TRUE(frame2);
  EXPECT_TRUE(frame2->isVisible());
  const auto text = [&](const char* name) {
    QLabel* l = frame2->findChild<QLabel*>(QLatin1String(name));
    return U8(l ? l->text() : QStringLiteral("<none>"));
  };
  EXPECT_EQ(text("Frame2Caption"), "Kodvärden");
  // One digit, one meaning a line: the design's blanks between them become line breaks.
  const QRegularExpression betweenEntries(QStringLiteral(" +(?=[0-9=])"));
  // The pattern replaces each run of blanks followed by a digit or '=' with a line break: "1 2 4"
  // becomes "1\n2\n4", and "= Fullpaket   = Halvpaket = Kvartspaket" becomes three lines. The
  // blank right after each '=' is followed by a letter and stays.
  EXPECT_EQ(text("Label6"), U8(QStringLiteral("1 2 4").replace(betweenEntries, QStringLiteral("\n"))));
  EXPECT_EQ(text("Label3"),
            U8(QStringLiteral("= Fullpaket   = Halvpaket = Kvartspaket").replace(betweenEntries, QStringLiteral("\n"))));
  // The " - " break inside the word is part of the expected text.
  EXPECT_EQ(text("Label5"), "Via angiven kod redu- ceras VirkesPaketens antal bitar per paket");
  // Compared as a raw colour value rather than through the named colours used for the window
  // cases.
  EXPECT_EQ(ForeColourOf(frame2->findChild<QLabel*>(QStringLiteral("Label6"))), 0xFF0000u);
}

// A new package type whose pieces field is passed empty is a full package.
TEST_F(RegisterFieldTest, NewPackageTypeWithAnEmptyPiecesFieldIsWrittenAsAFullPackage) {
  ASSERT_TRUE(Start(QStringLiteral("BRQS0200")));
  // Language "2" has no codes, so typing it goes straight to TxtData, and "7" opens a new record.
  TypeIntoFocus(QStringLiteral("2"));
  TypeIntoFocus(QStringLiteral("7"));
  ASSERT_EQ(window->RecordMode, 1);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtText"));
  TypeIntoFocus(QStringLiteral("helpaket"));
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("TxtAkod"));
  EXPECT_EQ(Status(), QStringLiteral("Ange ANTAL som DEL av VIRKES-paketet!"));
  // A new record starts with an empty pieces field.
  EXPECT_EQ(window->TxtAkod->text(), QString());
  PressIntoFocus(Qt::Key_Return);
  ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar"));
  // Enter on the empty field fills in "1" and moves on to CmdKlar, and "1" is what gets exported
  // under "PT27".
  EXPECT_EQ(window->TxtAkod->text(), QStringLiteral("1"));
  Click(window->CmdKlar);
  EXPECT_EQ(ExportedRecords().value(QStringLiteral("PT27")),
            RegisterRecordText(QStringLiteral("PT27"), QString(), QStringLiteral("HELPAKET"), QStringLiteral("1"),
                               QStringLiteral("BJÖR"), kToday));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterFieldTest, RateFieldEmptiesOnARefusedTextAndTakesADecimalComma) {
  ASSERT_TRUE(Start(QStringLiteral("BRQV0200")));
  // BRQV0200 has no language step, so the focus starts on CboData and "8" opens a new record with
  // the focus in TxtSats.
  TypeIntoFocus(QStringLiteral("8"));
  ASSERT_EQ(FocusName(), QStringLiteral("TxtSats"));
  // Queued before typing, because the error box opens during the keystroke.
  seams->boxes.Then(QStringLiteral("OK"));
  TypeIntoFocus(QStringLiteral("x"));
  ASSERT_EQ(seams->boxes.seen.size(), 1u) << BoxLog();
  EXPECT_EQ(seams->boxes.seen.at(0).title, QStringLiteral("Felmeddelande"));
  // The refused character is removed, leaving the field empty, and the focus stays in TxtSats for
  // another try.
  EXPECT_EQ(window->TxtSats->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSats"));
  // Five characters are the whole rate: the text field follows by itself.
  TypeIntoFocus(QStringLiteral("12,50"));
  EXPECT_EQ(FocusName(), QStringLiteral("TxtText"));
  EXPECT_EQ(window->TxtSats->text(), QStringLiteral("12.50"));
  TypeIntoFocus(QStringLiteral("moms"));
  PressIntoFocus(Qt::Key_Return);
  // No focus check before the click: the text Enter is expected to have led to CmdKlar as in the
  // other tests.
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
  // The status is read through a separate handle, so it reflects what the register holds for MVS8
  // after the cancel, not the window's own view.
  EXPECT_EQ(LockStatusFromOtherHandle(QStringLiteral("MVS8")), 0);
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

TEST_F(RegisterFieldTest, BundlePackagingTakesARefusedLanguageCharacterAwayAndKeepsTheFocus) {
  // BRQS0400 has a language step, so the first keystroke goes to TxtSkod.
  ASSERT_TRUE(Start(QStringLiteral("BRQS0400")));
  seams->boxes.Then(QStringLiteral("OK"));
  // "k" is refused with a single box, answered by the queued OK; the field is left empty and the
  // focus stays in TxtSkod.
  TypeIntoFocus(QStringLiteral("k"));
  EXPECT_EQ(seams->boxes.seen.size(), 1u);
  EXPECT_EQ(window->TxtSkod->text(), QString());
  EXPECT_EQ(FocusName(), QStringLiteral("TxtSkod"));
  // Language "0" has codes, so the focus moves to the list; its two entries are code, a blank and
  // the text padded to 20.
  TypeIntoFocus(QStringLiteral("0"));
  EXPECT_EQ(FocusName(), QStringLiteral("CboData"));
  EXPECT_EQ(ListItems(), (QStringList{QStringLiteral("0 BUNTEMBALLAGE       "), QStringLiteral("1 STÅLBAND            ")}));
  EXPECT_EQ(seams->boxes.unexpected, 0);
}

}  // namespace
}  // namespace brq::test
