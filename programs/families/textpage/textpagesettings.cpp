/*
 * Holds the fixed table of the eighteen text page programs and the window texts of their two
 * chains, built once from compact rows. Build passes each row through Page, which derives the
 * chain, the rights check and the second information text from the program name and page kind.
 * Page calls Group, which parses each group's width rule into a width, a case rule and an optional
 * width for rows 1-9. TextPagePrograms keeps the built list in a function-local static, so
 * FindTextPageProgram can return pointers into it. ChainTexts picks one of two fixed text sets by
 * chain code.
 */
#include "programs/families/textpage/textpagesettings.h"

#include <QStringList>

namespace brq {

namespace {

// One group: label, prompt ending and "width rule" ("15U", "22F", "20C"; rows
// 1-9 of another width as "12U/10").
struct G {
  // Shown beside the group's boxes; UTF-16 literals keep the Swedish letters exact through
  // QString::fromUtf16.
  const char16_t* label;
  // Appended to the row prompt that the window builds when a row gets the focus.
  const char16_t* ending;
  // Plain ASCII, so Latin-1 decoding in Group reads it unchanged: digits, one case letter, then
  // optionally a slash and a second width.
  const char* format;
  // Defaults to empty, so a three-value row in the table has no note and the window creates no
  // note label for it.
  const char16_t* note = u"";
};

// Splits the width rule at the slash. For "12U/10": slash is 3, main is "12U", width 12, case
// Upper, otherRowsWidth 10. For "22F" there is no slash, so the width is 22, the case FirstUpper,
// and otherRowsWidth stays 0.
TextGroupSettings Group(const G& g) {
  TextGroupSettings s;
  s.label = QString::fromUtf16(g.label);
  s.promptEnding = QString::fromUtf16(g.ending);
  s.note = QString::fromUtf16(g.note);
  const QString f = QString::fromLatin1(g.format);
  const qsizetype slash = f.indexOf(QLatin1Char('/'));
  const QString main = slash < 0 ? f : f.left(slash);
  // chopped(1) drops the case letter; toInt gives 0 if the remaining digits do not parse.
  s.width = main.chopped(1).toInt();
  // back() needs a non-empty main part, which every format in the table has; any letter other than
  // U or F falls to Capitalised, so "C" takes the default branch.
  switch (main.back().toLatin1()) {
    case 'U': s.caseRule = CaseRule::Upper; break;
    case 'F': s.caseRule = CaseRule::FirstUpper; break;
    default: s.caseRule = CaseRule::Capitalised; break;
  }
  // Only the digits after the slash count; they apply to rows 1-9, while row 0 keeps the main
  // width.
  if (slash >= 0) s.otherRowsWidth = f.mid(slash + 1).toInt();
  return s;
}

// Turns one table row into a full settings record; previous and next are program names, width is
// the window width in twips.
TextPageSettings Page(const char* program, const char* pageCode, PageKind kind, const char* previous,
                      const char* next, int width, std::initializer_list<G> groups) {
  TextPageSettings p;
  p.program = QString::fromLatin1(program);
  p.pageCode = QString::fromLatin1(pageCode);
  // Chain depends only on the name prefix: BRQT02xx names give T02, and every other name,
  // including all BRQT03xx, gives T03.
  p.chain = p.program.startsWith(QLatin1String("BRQT02")) ? QStringLiteral("T02") : QStringLiteral("T03");
  p.kind = kind;
  p.previousProgram = QString::fromLatin1(previous);
  p.nextProgram = QString::fromLatin1(next);
  // Both first pages check the user's right to change data.
  p.rightsCheck = kind == PageKind::First;
  p.widthTwips = width;
  // Only BRQT0300 gets the web-order text; every other row, including BRQT0301 to BRQT0305, gets
  // the other text.
  p.secondInfo = p.program == QLatin1String("BRQT0300")
                     ? QStringLiteral("Avser texter för formulär till alla WebOrderProgram!")
                     : QStringLiteral("Avser blanketter för utskrift av namngivna uppgifter!");
  // Groups fill the fixed array in list order. The list must not hold more entries than the array;
  // a shorter list leaves the remaining slots default-constructed.
  size_t i = 0;
  for (const G& g : groups) p.groups[i++] = Group(g);
  return p;
}

// Short aliases keep each Page call on one line in the table below.
constexpr PageKind F = PageKind::First;
constexpr PageKind M = PageKind::Middle;
constexpr PageKind L = PageKind::Last;

// Rows run chain T02 from page 00 to 11, then chain T03 from F0 to F5. Each row's previous and
// next names point at its neighbours, and the first and last page of a chain leave the outward
// link empty.
QList<TextPageSettings> Build() {
  return {
      Page("BRQT0200", "00", F, "", "BRQT0201", 12120,
           {{u"Offert:", u" till OFFERT-fältet!", "15U"},
            {u"Order:", u" till ORDER-fältet!", "17U"},
            {u"Kontrakt:", u" till KONTRAKT-fältet!", "15U"},
            {u"Avtal:", u" till AVTAL-fältet!", "15U"},
            {u"Faktura:", u" till FAKTURA-fältet!", "15U"},
            {u"Kreditnota:", u" till KREDITNOTA-fältet!", "15U"},
            {u"Kravbrev:", u" till KRAVBREV-fältet!", "15U"},
            {u"Räntefaktura:", u" till RÄNTEFAKTURA-fältet!", "15U"},
            {u"Avrop:", u" till AVROPS-fältet!", "15U"}}),
      Page("BRQT0201", "01", M, "BRQT0200", "BRQT0202", 13515,
           {{u"Datum:", u" till DATUM-fältet!", "15C"},
            {u"Kundnr:", u" till KUNDNUMMER-fältet!", "15C"},
            {u"Lev.nr:", u" till LEVERANTÖRNUMMER-fältet!", "15C"},
            {u"Lev.adress:", u" till LEVERANSADRESS-fältet!", "24C"},
            {u"Fak.adress:", u" till FAKTURAADRESS-fältet!", "24C"},
            {u"Mottagits:", u" till MOTTAGITS-fältet!", "20C"},
            {u"Vår ref:", u" till VÅR-REFERENS-fältet!", "20C"},
            {u"Er ref:", u" till ER-REFERENS-fältet!", "20C"},
            {u"Meddelande:", u" till MEDDELANDE-fältet!", "20C"}}),
      Page("BRQT0202", "02", M, "BRQT0201", "BRQT0203", 12840,
           {{u"Bet.villk:", u" till BETALNINGSVILLKOR-fältet!", "20C"},
            {u"Lev.villk:", u" till LEVERANSVILLKOR-fältet!", "20C"},
            {u"Lev.sätt:", u" till LEVERANSSÄTT-fältet!", "20C"},
            {u"Telefon:", u" till TELEFON-fältet!", "15C"},
            {u"Mobil:", u" till MOBIL-fältet!", "15C"},
            {u"Epostadr:", u" till EPOSTADRESS-fältet!", "15C"},
            {u"Valuta:", u" till VALUTAKURS-fältet!", "20C"},
            {u"Notering:", u" till NOTERINGS-fältet!", "20C"},
            {u"Inköp:", u" till INKÖPS-fältet!", "20U"}}),
      Page("BRQT0203", "03", M, "BRQT0202", "BRQT0204", 12840,
           {{u"Köpare:", u" till KÖPAR-fältet!", "15C"},
            {u"Agent:", u" till AGENT-fältet!", "15C"},
            {u"Säljare:", u" till SÄLJAR-fältet!", "15C"},
            {u"Justera:", u" till VALUTAJUSTERINGS-fältet!", "20C"},
            {u"Netto:", u" till NETTO-fältet!", "20C"},
            {u"Skatt:", u" till MERVÄRDESSKATTE-fältet!", "20C"},
            {u"Avrunda:", u" till AVRUNDINGS-fältet!", "20C"},
            {u"Total:", u" till TOTAL-fältet!", "15C", u"Valutan läggs till extra för texten!"},
            {u"Fortsätt:", u" till FORTSÄTT-fältet!", "20C"}}),
      Page("BRQT0204", "04", M, "BRQT0203", "BRQT0205", 12795,
           {{u"Verifikat:", u" till VERIFIKATIONS-fältet!", "14C"},
            {u"Typ:", u" till TYP-fältet!", "5C"},
            {u"Längd:", u" till LÄNGD-fältet!", "9C"},
            {u"Lagerplats:", u" till LAGERPLATS-fältet!", "16C"},
            {u"Totalpris:", u" till TOTALPRIS-fältet!", "16C"},
            {u"Varuvärde:", u" till VARUVÄRDES-fältet!", "18C"},
            {u"Inleveranskrav:", u" till INLEVERANS-fältet!", "20C"},
            {u"Inleverans- datum:", u" till INLEVERANS-fältet!", "20C"},
            {u"Utleverans- krav:", u" till UTLEVERANS-fältet!", "20C"}}),
      Page("BRQT0205", "05", M, "BRQT0204", "BRQT0206", 12075,
           {{u"Sida:", u" till SIDA-fältet!", "10C"},
            {u"Föfaller:", u" till FÖRFALLO-fältet!", "15C"},
            {u"Id (Kort):", u" till ARBETSIDENTITETS-fältet!", "3C", u"Lång identitet se kod 10-6"},
            {u"Pos:", u" till POSITIONS-fältet!", "3C"},
            {u"Antal:", u" till ANTALS-fältet!", "9C"},
            {u"Enhet (Lång):", u" till ENHETS-fältet!", "7C", u"Kort enhet se kod 11-3"},
            {u"ArtikelNummerIdentitet:", u" till IDENTITETS-fältet!", "20C"},
            {u"Artikelbenämning:", u" till BENÄMNINGS-fältet!", "20C"},
            {u"Restnoterat:", u" som ANTAL till RESTNOTERA-fältet!", "20C"}}),
      Page("BRQT0206", "06", M, "BRQT0205", "BRQT0207", 12840,
           {{u"Pris:", u" till PRIS-fältet!", "15C"},
            {u"Rabatt:", u" till RABATT-fältet!", "8C"},
            {u"Belopp:", u" till BELOPP-fältet!", "12C"},
            {u"Vecka:", u" till VECKO-fältet!", "5C"},
            {u"Skatt:", u" till MERVÄRDESSKATT-fältet!", "10C"},
            {u"Tiden:", u" till LEVERANSTID-fältet!", "20C"},
            {u"Första leveransdatum:", u" till LEVERANSDATUM-fältet!", "20C"},
            {u"Sista leveransdatum:", u" till LEVERANSDATUM-fältet!", "20C"},
            {u"Antal:", u" till ANTAL som LEVERERAT-fältet!", "12C"}}),
      Page("BRQT0207", "07", M, "BRQT0206", "BRQT0208", 12750,
           {{u"Kvalitet:", u" till KVALITETS-fältet!", "15C"},
            {u"Dim- ension:", u" till DIMENSIONS-fältet!", "15C"},
            {u"Ut- förande:", u" till UTFÖRANDE-fältet!", "15C"},
            {u"Torkat:", u" till TORKAT-fältet!", "15C"},
            {u"Dagar:", u" till DAG-fältet!", "9C"},
            {u"Antal dagar:", u" till INTERVALL-fältet!", "18C"},
            {u"Från giltighet:", u" till GILTIGHETSDATUM-fältet!", "20C"},
            {u"Till giltighetsdatum:", u" till GILTIGHETSDATUM-fältet!", "20C"},
            {u"Leverans- datum:", u" till LEVERANSDATUM-fältet!", "20C"}}),
      Page("BRQT0208", "08", M, "BRQT0207", "BRQT0209", 12840,
           {{u"Adress:", u" till ADRESS-fältet!", "15C"},
            {u"Ja:", u" till JA-fältet!", "8C"},
            {u"Nej:", u" till NEJ-fältet!", "15C"},
            {u"Ej total:", u" till TOTAL-fältet!", "20U"},
            {u"Delleverans:", u" till DELLEVERANS-fältet!", "20C"},
            {u"Samfrakt:", u" till SAMFRAKTAS-fältet!", "20C"},
            {u"Beställas:", u" till BESTÄLLNINGS-fältet!", "20U"},
            {u"Följe- sedel:", u" till FÖLJESEDELS-fältet!", "20U"},
            {u"Pack- sedel:", u" till PACKSEDEL-fältet!", "20U"}}),
      Page("BRQT0209", "09", M, "BRQT0208", "BRQT0210", 10815,
           {{u"Vatnr:", u" till VATNUMMER-fältet!", "6C"},
            {u"Bg:", u" till BANKGIRO-fältet!", "9C"},
            {u"Pg:", u" till PLUSGIRO-fältet!", "9C"},
            {u"Original:", u" till ORIGINAL-fältet!", "15C"},
            {u"Kopia:", u" till KOPIA-fältet!", "15C"},
            {u"SerieNr:", u" till SERIENUMMER-fältet!", "15C"},
            {u"Spec:", u" till SPECIFIKATIONS-fältet!", "15U"},
            {u"Bkonto:", u" till BANKKONTO-fältet!", "15C"},
            {u"Fas- värde:", u" till FASVÄRDES-fältet!", "15C"}}),
      Page("BRQT0210", "10", M, "BRQT0209", "BRQT0211", 11760,
           {{u"Stuage:", u" till STUAGE-fältet!", "10C"},
            {u"Avdrag:", u" till AVDRAG-fältet!", "10C"},
            {u"Orgnr:", u" till ORGANISATIONS-fältet!", "6C"},
            {u"Vikt:", u" till VIKT-fältet!", "15C"},
            {u"Märkning:", u" till MÄRKNINGS-fältet!", "15C"},
            {u"Identitet (Lång):", u" till IDENTITETS-fältet!", "15C"},
            {u"Paket:", u" till PAKET-fältet!", "22F"},
            {u"Paket:", u" till PAKET-fältet!", "22F"},
            {u"Buntar:", u" till BUNT-fältet!", "22F"}}),
      Page("BRQT0211", "11", L, "BRQT0210", "", 11760,
           {{u"Intervall:", u" till INTERVALL-fältet!", "12C"},
            {u"Spårad:", u" till SPÅRAD-fältet!", "12U"},
            {u"Enhet:", u" till ENHET-fältet!", "2C", u"Lång enhet se kod 05-6"},
            {u"Lager:", u" till LAGER-fältet!", "15U"},
            {u"Bitantal:", u" till ANTALS-fältet!", "15C"},
            {u"Påminnelse:", u" till PÅMINNELSE-fältet!", "15U"},
            {u"Lastning:", u" till LASTNINGS-fältet!", "20C"},
            {u"Lossning:", u" till LOSSNINGS-fältet!", "20C"},
            {u"Regdag:", u" till DATUM-fältet!", "20C"}}),
      Page("BRQT0300", "F0", F, "", "BRQT0301", 10905,
           {{u"Pinkod:", u" till PIN-koden!", "10C"},
            {u"Lösenord:", u" till LÖSEN-ordet!", "13C"},
            {u"Logga ut:", u" till LOGGA-ut!", "12C"},
            {u"Paket:", u" till PAKET-knappen!", "9U"},
            {u"Order:", u" till ORDER-knappen!", "13U"},
            {u"Logga in:", u" till LOGGA-in!", "12U"},
            {u"[OK] Acceptera:", u" till OK-knappen!", "12U"},
            {u"Datum:", u" till DATUM-text!", "10C"},
            {u"Order:", u" till ORDER-fältet!", "13C"}}),
      Page("BRQT0301", "F1", M, "BRQT0300", "BRQT0302", 12165,
           {{u"Kund:", u" till KUND-text!", "15C"},
            {u"Träslag:", u" till TRÄSLAGS-text!", "15C"},
            {u"Kvalitet:", u" till KVALITET-text!", "15C"},
            {u"Utförande:", u" till UTFÖRANDE-text!", "15C"},
            {u"Dimension:", u" till DIMENSION-text!", "15C"},
            {u"Torkat:", u" till TORKAT-text!", "15C"},
            {u"Producera:", u" till PRODUCERA-text!", "18C"},
            {u"Profil:", u" till PROFIL-text!", "10C"},
            {u"Buntas:", u" till BUNTNING-text!", "18C"}}),
      Page("BRQT0302", "F2", M, "BRQT0301", "BRQT0303", 13515,
           {{u"Identitet:", u" till IDENTITET-text!", "12C"},
            {u"Positions:", u" till POSITIONS-text!", "12C"},
            {u"Råvara:", u" till RÅVARU-text!", "15C"},
            {u"Upplysning:", u" till UPPLYSNINGS-text!", "18C"},
            {u"Referens:", u" till REFERENS-text!", "15C"},
            {u"Längd och antal:", u" till LÄNGD och ANTALS-text!", "20C"},
            {u"Pakettyp:", u" till PAKETTYPS-text!", "20C"},
            {u"Paketemballage:", u" till PAKETEMBALLAGE-text!", "20C"},
            {u"Buntemballage:", u" till BUNTEMBALLAGE-text!", "20C"}}),
      Page("BRQT0303", "F3", M, "BRQT0302", "BRQT0304", 13515,
           {{u"Hyvling:", u" till HYVLINGS-text!", "12U"},
            {u"Kantning:", u" till KANTNINGS-text!", "12U"},
            {u"Fasad:", u" till FASNINGS-text!", "12U"},
            {u"Baksidehyvling:", u" till BAKSIDE-text!", "20U"},
            {u"Spårning:", u" till SPÅRNINGS-text!", "12U"},
            {u"Rundad:", u" till LÄNGD och RUNDNINGS-text!", "12U"},
            {u"Smalsidan:", u" till SMALSIDA-text!", "20U"},
            {u"Hörn:", u" till HÖRN-text!", "13U"},
            {u"Obehandlad:", u" till OBEHANDLAD-text!", "13U"}}),
      Page("BRQT0304", "F4", M, "BRQT0303", "BRQT0305", 11490,
           {{u"Skapa:", u" till SKAPA-knappen!", "10U"},
            {u"Avbryt:", u" till AVBRYT-knappen!", "12U/10"},
            {u"Spara:", u" till SPARA-knappen!", "10U"},
            {u"Ändra:", u" till ÄNDRA-knappen!", "13U"},
            {u"Leverans:", u" till LEVERANS-knappen!", "12U"},
            {u"Skicka:", u" till SKICKA-knappen!", "10U"},
            {u"Lager:", u" till LAGER-knappen!", "12U"},
            {u"Åter:", u" till ÅTER-knappen!", "12U"},
            {u"Avsluta:", u" till AVSLUTA-knappen!", "12U"}}),
      Page("BRQT0305", "F5", L, "BRQT0304", "", 11490,
           {{u"Fri:", u" till FRI-fältet!", "10U"},
            {u"Fri:", u" till FRI-fältet!", "10U"},
            {u"Fri:", u" till FRI-fältet!", "5U"},
            {u"ArtikelLista:", u" till ARTIKELLISTA-fältet!", "15U"},
            {u"ArtikelNummer:", u" till ARTIKELNUMMER-fältet!", "15U"},
            {u"Rubriktext:", u" till RUBRIK-text!", "20C"},
            {u"Fri:", u" till FRI-fältet!", "12U"},
            {u"Fri:", u" till FRI-fältet!", "12U"},
            {u"Fri:", u" till FRI-fältet!", "12U"}}),
  };
}

}  // namespace

// Built on the first call and kept for the program's lifetime; C++ guarantees a single
// initialisation of a function-local static even with concurrent first calls.
const QList<TextPageSettings>& TextPagePrograms() {
  static const QList<TextPageSettings> programs = Build();
  return programs;
}

// Linear search in table order; if two rows shared a name, the first would win. The pointer refers
// into the static list, so it stays valid after return.
const TextPageSettings* FindTextPageProgram(const QString& program) {
  for (const TextPageSettings& p : TextPagePrograms())
    if (p.program == program) return &p;
  return nullptr;
}

// Both text sets are static, so the returned reference outlives every window that holds it.
const TextChainTexts& ChainTexts(const QString& chain) {
  static const TextChainTexts documents{
      QStringLiteral(" Vårda BlankettTexter!"),
      QStringLiteral("Nedan BlankettTexter skall anges för SpråkKoden från KundIdentiteten till DokumentUtskrift!"),
      QStringLiteral("Specialblankett layout VENK för utskrift!"),
      QStringLiteral("Tryck [NÄSTA] för ANROP av NÄSTA avsedda BLANKETT-texter!"),
      QStringLiteral("Tryck [ÅTER] för ANROP av FÖREGÅENDE avsedda BLANKETT-texter!")};
  static const TextChainTexts webOrders{
      QStringLiteral(" Vårda WebOrderTexter!"),
      QStringLiteral("Nedan WebOrderTexter skall anges till SpråkKoden från KundIdentiteten till ProgramFormulär!"),
      QStringLiteral("Specialformulär för avsedda VENK webprogram!"),
      QStringLiteral("Tryck [NÄSTA] för ANROP av NÄSTA avsedda FORMULÄR-texter!"),
      QStringLiteral("Tryck [ÅTER] för ANROP av FÖREGÅENDE avsedda FORMULÄR-texter!")};
  // Only the exact code "T03" picks the web-order texts; "T02", an empty string or any other value
  // gets the document texts.
  return chain == QLatin1String("T03") ? webOrders : documents;
}

}  // namespace brq
