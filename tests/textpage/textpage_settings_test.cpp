// The eighteen page programs against their pages: page code, chain, kind,
// neighbours, window width, and per heading group the label, the width of
// its rows and the case rule; the windows built from the rows show them.
#include <gtest/gtest.h>

#include <QStringList>

#include "programs/families/textpage/textpagewindow.h"
#include "sub/globals.h"

namespace brq::test {
namespace {

// One row of the table that each page program's settings must match.
struct Expected {
  const char* program;
  const char* page;
  char kind;  // F first, M middle, L last
  const char* previous;
  const char* next;
  int width;
  // Example: "12U/10" means row 0 is 12 wide with rule U and rows 1-9 are 10 wide. With no "/",
  // otherRowsWidth is expected to be 0.
  const char* groups;     // "15U 17U ..." width and case rule of groups 1-9; "12U/10": rows 1-9 take 10
  const char16_t* labels;  // the nine labels, "|" between
};

// Eighteen pages: twelve in the BRQT02 chain and six in the BRQT03 chain. Each chain runs from one
// F page through M pages to one L page.
const Expected kPages[] = {
    {"BRQT0200", "00", 'F', "", "BRQT0201", 12120, "15U 17U 15U 15U 15U 15U 15U 15U 15U",
     u"Offert:|Order:|Kontrakt:|Avtal:|Faktura:|Kreditnota:|Kravbrev:|Räntefaktura:|Avrop:"},
    {"BRQT0201", "01", 'M', "BRQT0200", "BRQT0202", 13515, "15C 15C 15C 24C 24C 20C 20C 20C 20C",
     u"Datum:|Kundnr:|Lev.nr:|Lev.adress:|Fak.adress:|Mottagits:|Vår ref:|Er ref:|Meddelande:"},
    {"BRQT0202", "02", 'M', "BRQT0201", "BRQT0203", 12840, "20C 20C 20C 15C 15C 15C 20C 20C 20U",
     u"Bet.villk:|Lev.villk:|Lev.sätt:|Telefon:|Mobil:|Epostadr:|Valuta:|Notering:|Inköp:"},
    {"BRQT0203", "03", 'M', "BRQT0202", "BRQT0204", 12840, "15C 15C 15C 20C 20C 20C 20C 15C 20C",
     u"Köpare:|Agent:|Säljare:|Justera:|Netto:|Skatt:|Avrunda:|Total:|Fortsätt:"},
    {"BRQT0204", "04", 'M', "BRQT0203", "BRQT0205", 12795, "14C 5C 9C 16C 16C 18C 20C 20C 20C",
     u"Verifikat:|Typ:|Längd:|Lagerplats:|Totalpris:|Varuvärde:|Inleveranskrav:|Inleverans- datum:|Utleverans- krav:"},
    {"BRQT0205", "05", 'M', "BRQT0204", "BRQT0206", 12075, "10C 15C 3C 3C 9C 7C 20C 20C 20C",
     u"Sida:|Föfaller:|Id (Kort):|Pos:|Antal:|Enhet (Lång):|ArtikelNummerIdentitet:|Artikelbenämning:|Restnoterat:"},
    {"BRQT0206", "06", 'M', "BRQT0205", "BRQT0207", 12840, "15C 8C 12C 5C 10C 20C 20C 20C 12C",
     u"Pris:|Rabatt:|Belopp:|Vecka:|Skatt:|Tiden:|Första leveransdatum:|Sista leveransdatum:|Antal:"},
    {"BRQT0207", "07", 'M', "BRQT0206", "BRQT0208", 12750, "15C 15C 15C 15C 9C 18C 20C 20C 20C",
     u"Kvalitet:|Dim- ension:|Ut- förande:|Torkat:|Dagar:|Antal dagar:|Från giltighet:|Till giltighetsdatum:|Leverans- datum:"},
    {"BRQT0208", "08", 'M', "BRQT0207", "BRQT0209", 12840, "15C 8C 15C 20U 20C 20C 20U 20U 20U",
     u"Adress:|Ja:|Nej:|Ej total:|Delleverans:|Samfrakt:|Beställas:|Följe- sedel:|Pack- sedel:"},
    {"BRQT0209", "09", 'M', "BRQT0208", "BRQT0210", 10815, "6C 9C 9C 15C 15C 15C 15U 15C 15C",
     u"Vatnr:|Bg:|Pg:|Original:|Kopia:|SerieNr:|Spec:|Bkonto:|Fas- värde:"},
    {"BRQT0210", "10", 'M', "BRQT0209", "BRQT0211", 11760, "10C 10C 6C 15C 15C 15C 22F 22F 22F",
     u"Stuage:|Avdrag:|Orgnr:|Vikt:|Märkning:|Identitet (Lång):|Paket:|Paket:|Buntar:"},
    {"BRQT0211", "11", 'L', "BRQT0210", "", 11760, "12C 12U 2C 15U 15C 15U 20C 20C 20C",
     u"Intervall:|Spårad:|Enhet:|Lager:|Bitantal:|Påminnelse:|Lastning:|Lossning:|Regdag:"},
    {"BRQT0300", "F0", 'F', "", "BRQT0301", 10905, "10C 13C 12C 9U 13U 12U 12U 10C 13C",
     u"Pinkod:|Lösenord:|Logga ut:|Paket:|Order:|Logga in:|[OK] Acceptera:|Datum:|Order:"},
    {"BRQT0301", "F1", 'M', "BRQT0300", "BRQT0302", 12165, "15C 15C 15C 15C 15C 15C 18C 10C 18C",
     u"Kund:|Träslag:|Kvalitet:|Utförande:|Dimension:|Torkat:|Producera:|Profil:|Buntas:"},
    {"BRQT0302", "F2", 'M', "BRQT0301", "BRQT0303", 13515, "12C 12C 15C 18C 15C 20C 20C 20C 20C",
     u"Identitet:|Positions:|Råvara:|Upplysning:|Referens:|Längd och antal:|Pakettyp:|Paketemballage:|Buntemballage:"},
    {"BRQT0303", "F3", 'M', "BRQT0302", "BRQT0304", 13515, "12U 12U 12U 20U 12U 12U 20U 13U 13U",
     u"Hyvling:|Kantning:|Fasad:|Baksidehyvling:|Spårning:|Rundad:|Smalsidan:|Hörn:|Obehandlad:"},
    {"BRQT0304", "F4", 'M', "BRQT0303", "BRQT0305", 11490, "10U 12U/10 10U 13U 12U 10U 12U 12U 12U",
     u"Skapa:|Avbryt:|Spara:|Ändra:|Leverans:|Skicka:|Lager:|Åter:|Avsluta:"},
    {"BRQT0305", "F5", 'L', "BRQT0304", "", 11490, "10U 10U 5U 15U 15U 20C 12U 12U 12U",
     u"Fri:|Fri:|Fri:|ArtikelLista:|ArtikelNummer:|Rubriktext:|Fri:|Fri:|Fri:"},
};

// Maps the rule letter of a group: 'U' gives Upper, 'F' gives FirstUpper (groups 7-9 of BRQT0210),
// and any other letter, 'C' in the table, gives Capitalised.
CaseRule RuleOf(QChar c) {
  return c == QLatin1Char('U') ? CaseRule::Upper : c == QLatin1Char('F') ? CaseRule::FirstUpper : CaseRule::Capitalised;
}

TEST(TextPageSettingsTest, EveryPageKeepsItsPageItsNeighboursAndItsGroups) {
  // Equal counts mean no program exists that the table lacks, since each table entry must also be
  // found below.
  ASSERT_EQ(TextPagePrograms().size(), std::size(kPages));
  for (const Expected& e : kPages) {
    SCOPED_TRACE(e.program);
    const TextPageSettings* s = FindTextPageProgram(QString::fromLatin1(e.program));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pageCode, QString::fromLatin1(e.page));
    // The chain follows from the program name alone: "BRQT02…" belongs to T02 and every other
    // program to T03.
    EXPECT_EQ(s->chain, QString::fromLatin1(e.program).startsWith(QLatin1String("BRQT02")) ? QStringLiteral("T02")
                                                                                          : QStringLiteral("T03"));
    const PageKind kind = e.kind == 'F' ? PageKind::First : e.kind == 'L' ? PageKind::Last : PageKind::Middle;
    EXPECT_EQ(s->kind, kind);
    EXPECT_EQ(s->previousProgram, QString::fromLatin1(e.previous));
    EXPECT_EQ(s->nextProgram, QString::fromLatin1(e.next));
    EXPECT_EQ(s->widthTwips, e.width);
    // Only the two first pages check rights.
    EXPECT_EQ(s->rightsCheck, kind == PageKind::First);  // BRQT0200 and BRQT0300
    const QStringList groups = QString::fromLatin1(e.groups).split(QLatin1Char(' '));
    const QStringList labels = QString::fromUtf16(e.labels).split(QLatin1Char('|'));
    ASSERT_EQ(groups.size(), 9);
    ASSERT_EQ(labels.size(), 9);
    for (int g = 0; g < 9; ++g) {
      SCOPED_TRACE(g + 1);
      const TextGroupSettings& group = s->groups[size_t(g)];
      // A width field "15U" splits into one part and "12U/10" into two. The rows-width part is
      // present only after a "/".
      const QStringList parts = groups.at(g).split(QLatin1Char('/'));
      // chopped(1) drops the rule letter, so "17U" gives 17.
      EXPECT_EQ(group.width, parts.at(0).chopped(1).toInt());
      // 24 is the width of one text column in a BRQ-TEXT.BTR record, so no row may take more than
      // a record can store.
      EXPECT_LE(group.width, 24);
      EXPECT_EQ(group.caseRule, RuleOf(parts.at(0).back()));
      EXPECT_EQ(group.otherRowsWidth, parts.size() > 1 ? parts.at(1).toInt() : 0);
      EXPECT_EQ(group.label, labels.at(g));
      // Every prompt names its own field: " till ... !" (one page says " som ANTAL till ...").
      EXPECT_TRUE(group.promptEnding.startsWith(QLatin1String(" till ")) ||
                  group.promptEnding.startsWith(QLatin1String(" som ANTAL till ")))
          << group.promptEnding.toStdString();
      EXPECT_TRUE(group.promptEnding.endsWith(QLatin1Char('!')));
    }
  }
}

// Walks each chain forward from its first page. Every step checks that the next page points back
// and shares the chain, and the walk stops at the page with an empty nextProgram.
TEST(TextPageSettingsTest, ChainsLinkEachPageToItsNeighboursBothWays) {
  for (const QString& chain : {QStringLiteral("BRQT0200"), QStringLiteral("BRQT0300")}) {
    const TextPageSettings* page = FindTextPageProgram(chain);
    int pages = 1;
    while (!page->nextProgram.isEmpty()) {
      const TextPageSettings* next = FindTextPageProgram(page->nextProgram);
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(next->previousProgram, page->program);
      EXPECT_EQ(next->chain, page->chain);
      page = next;
      ++pages;
    }
    // The walk must end on a page of kind Last and count every page of its chain: 12 for BRQT0200
    // and 6 for BRQT0300, matching the table.
    EXPECT_EQ(page->kind, PageKind::Last);
    EXPECT_EQ(pages, chain == QLatin1String("BRQT0200") ? 12 : 6);
  }
}

// Pins exact endings for a sample of groups, including the two that break the usual "-fältet"
// pattern: "RUBRIK-text" and the "som ANTAL" prompt of BRQT0205.
TEST(TextPageSettingsTest, OpenPromptEndingsFollowTheirOwnLabels) {
  const struct {
    const char* program;
    int group;
    const char16_t* ending;
  } cases[] = {
      {"BRQT0200", 1, u" till OFFERT-fältet!"},      {"BRQT0200", 2, u" till ORDER-fältet!"},
      {"BRQT0202", 3, u" till LEVERANSSÄTT-fältet!"}, {"BRQT0204", 9, u" till UTLEVERANS-fältet!"},
      {"BRQT0210", 6, u" till IDENTITETS-fältet!"},   {"BRQT0305", 1, u" till FRI-fältet!"},
      {"BRQT0305", 4, u" till ARTIKELLISTA-fältet!"}, {"BRQT0305", 5, u" till ARTIKELNUMMER-fältet!"},
      {"BRQT0305", 6, u" till RUBRIK-text!"},         {"BRQT0305", 9, u" till FRI-fältet!"},
      {"BRQT0203", 1, u" till KÖPAR-fältet!"},        {"BRQT0205", 9, u" som ANTAL till RESTNOTERA-fältet!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " group " + std::to_string(c.group));
    // Indexing the result directly assumes the program is found; the table test above already
    // asserts every listed program exists.
    EXPECT_EQ(FindTextPageProgram(QString::fromLatin1(c.program))->groups[size_t(c.group - 1)].promptEnding,
              QString::fromUtf16(c.ending));
  }
}

// Builds each window straight from its settings, without Load, so only the controls created by
// construction are checked.
TEST(TextPageSettingsTest, EveryWindowShowsItsPageAsTheSettingsSay) {
  for (const TextPageSettings& s : TextPagePrograms()) {
    SCOPED_TRACE(s.program.toStdString());
    TextPageWindow w(s);
    EXPECT_EQ(w.windowTitle(), s.program);
    EXPECT_EQ(w.WidthTwips(), s.widthTwips);
    // Every page has the same height; only the width differs per program.
    EXPECT_EQ(w.HeightTwips(), 10245);
    for (int g = 1; g <= 9; ++g) {
      const TextGroupSettings& group = s.groups[size_t(g - 1)];
      EXPECT_EQ(w.LblRub[size_t(g - 1)]->text(), group.label);
      for (int i = 0; i < 10; ++i) {
        // Example: BRQT0304 group 2 ("12U/10") gives row 0 a maxLength of 12 and rows 1-9 a
        // maxLength of 10. A group whose otherRowsWidth is 0 uses its width for all ten rows.
        const int width = (i > 0 && group.otherRowsWidth) ? group.otherRowsWidth : group.width;
        EXPECT_EQ(w.Row(g, i)->maxLength(), width) << "group " << g << " row " << i;
        EXPECT_EQ(w.Row(g, i)->objectName(), QStringLiteral("TxtRub%1_%2").arg(g).arg(i));
      }
    }
    // A last page has a menu button instead of a next button, never both.
    const bool last = s.kind == PageKind::Last;
    EXPECT_EQ(w.CmdNext != nullptr, !last);
    EXPECT_EQ(w.CmdMeny != nullptr, last);
    // First pages exit to the menu, and the others go back to the page before. "&" marks the Qt
    // keyboard shortcut letter.
    EXPECT_EQ(w.CmdExit->text(), s.kind == PageKind::First ? QStringLiteral("MEN&YN") : QStringLiteral("&ÅTER"));
    // The caption depends only on the chain, so the same text appears on all pages of a chain.
    EXPECT_EQ(w.RubText->text(), s.chain == QLatin1String("T02") ? QStringLiteral(" Vårda BlankettTexter!")
                                                                 : QStringLiteral(" Vårda WebOrderTexter!"));
  }
}

}  // namespace
}  // namespace brq::test
