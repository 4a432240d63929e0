/*
 * Holds the settings of every fixed-table program as data. MakeTables fills one FixedTableSettings
 * per program with its table code, its entries in writing order, its captions and its notes.
 * FixedTables builds that list once and keeps it for the life of the program. FindFixedTable picks
 * the settings by program name, and the rewrite then turns each entry into a 4-character key made
 * of table code and entry code. Fields that a table does not set keep the defaults of
 * FixedTableSettings, so only the values that differ between programs appear here.
 */
#include "programs/families/fixedtable/fixedtablesettings.h"

namespace brq {

namespace {

// Turns the literal pairs into entries in the order given. The rewrite inserts entries in list
// order, so this is also the order in which the records are written.
QList<FixedEntry> Entries(std::initializer_list<std::pair<const char*, const char*>> rows) {
  QList<FixedEntry> list;
  for (const auto& [code, text] : rows) list.append({QString::fromUtf8(code), QString::fromUtf8(text)});
  return list;
}

// Builds the shared note for the tables that use it; with `installed`, the words "och installerade
// " go in just before "SystemPrefix". Three tables (HLT, ICT and IST) write their note out in full
// instead.
QString Note(const char* what, bool installed = false) {
  return QStringLiteral("Alla registrerade ") + QString::fromUtf8(what) +
         QStringLiteral(" gäller för VENK-applikationens samtliga ingående ") +
         (installed ? QStringLiteral("och installerade ") : QString()) +
         QStringLiteral("SystemPrefix oberoende FöretagsIdentitet.");
}

// Builds ten tables, appended in the order FixedTables returns them. Each program name occurs
// once, so the first match in FindFixedTable is the only one. Every table code plus entry code
// here comes to exactly 4 characters, so FixedEntryKey never cuts one.
QList<FixedTableSettings> MakeTables() {
  QList<FixedTableSettings> t;

  // HLT starts at "0" with no "*" entry and sets titleEntry false. It is the only table here with
  // percentField, so its entry "5" (key "HLT5") is the one that receives the percent in D1.
  FixedTableSettings hlt;
  hlt.program = QStringLiteral("BRQL0100");
  hlt.tableCode = QStringLiteral("HLT");
  hlt.titleEntry = false;
  hlt.percentField = true;
  hlt.entries = Entries({{"0", "SJUKFRÅNVARO DAGAR"},
                         {"1", "ARBETSTIDSERSÄTTNING"},
                         {"2", "ÖVRIG ERSÄTTNING"},
                         {"3", "SKATTEPLIKTIG ÖVRIGT"},
                         {"4", "SKATTEPLIKTIG AVGIFT"},
                         {"5", "SEMESTERERSÄTTNING"},
                         {"6", "SEMESTERUTTAG"},
                         {"7", "SKATTEBETALNING"},
                         {"8", "SKATTEBEFRIAD AVGIFT"},
                         {"9", "SKATTEFRI ERSÄTTNING"}});
  hlt.title = QStringLiteral(" Vårda HuvudLöneTyper!");
  hlt.codeCaption = QStringLiteral("Lönetyp");
  hlt.note = QStringLiteral(
      "Alla registrerade LöneTyper gäller för VENK-applikationens samtliga ingående Sy- stemPrefix oberoende "
      "FöretagsIdentitet.");
  hlt.okNote = QStringLiteral("Tryck på OK-knappen uppdaterar alla LöneTyperna enligt vidstå- ende uppgifter!");
  t.append(hlt);

  // PTK and FTK point at each other through partnerProgram (BRQV0700 and BRQV0701). Only PTK gives
  // the partner a caption, "&FSC".
  FixedTableSettings ptk;
  ptk.program = QStringLiteral("BRQV0700");
  ptk.tableCode = QStringLiteral("PTK");
  ptk.entries = Entries({{"*", "PEFC-KODER"},
                         {"1", "PEFC 100 %"},
                         {"2", "PEFC 70 %"},
                         {"3", "PEFC MIX"},
                         {"4", "FRI"},
                         {"5", "FRI"},
                         {"6", "FRI"},
                         {"7", "FRI"},
                         {"8", "FRI"},
                         {"9", "FRI"}});
  ptk.title = QStringLiteral(" Vårda PEFC-koderna!");
  ptk.codeCaption = QStringLiteral("PEFC");
  ptk.note = Note("(certifiering) PEFC-koder");
  ptk.okNote = QStringLiteral("Tryck på OK-knappen uppdaterar alla PEFC-koder enligt vid- stående uppgifter!");
  ptk.partnerProgram = QStringLiteral("BRQV0701");
  ptk.partnerCaption = QStringLiteral("&FSC");
  t.append(ptk);

  // FTK names PTK's program as its partner and sets its own exit caption instead of a partner
  // caption.
  FixedTableSettings ftk;
  ftk.program = QStringLiteral("BRQV0701");
  ftk.tableCode = QStringLiteral("FTK");
  ftk.entries = Entries({{"*", "FSC-KODER"},
                         {"1", "FSC 100 %"},
                         {"2", "FSC 70 %"},
                         {"3", "FSC MIX"},
                         {"4", "FRI"},
                         {"5", "FRI"},
                         {"6", "FRI"},
                         {"7", "FRI"},
                         {"8", "FRI"},
                         {"9", "FRI"}});
  ftk.title = QStringLiteral(" Vårda FSC-koderna!");
  ftk.codeCaption = QStringLiteral("FSC");
  ftk.note = Note("(certifiering) FSC-koder");
  ftk.okNote = QStringLiteral("Tryck på OK-knappen uppdaterar alla FSC-koder enligt vid- stående uppgifter!");
  ftk.exitCaption = QStringLiteral("&ÅTER");
  ftk.partnerProgram = QStringLiteral("BRQV0700");
  t.append(ftk);

  // BK is the one two-letter table code, so its entry codes have two characters: "BK" plus "AR"
  // gives key "BKAR", and the title entry "**" gives "BK**". It is also the only table here that
  // sets its own success message, code and window widths in twips, and title colour.
  FixedTableSettings bk;
  bk.program = QStringLiteral("BRQB0100");
  bk.tableCode = QStringLiteral("BK");
  bk.entries = Entries({{"**", "BLANKETTKODER"},
                        {"AR", "AVROP"},
                        {"FS", "FÖLJESEDEL"},
                        {"FT", "FAKTURA"},
                        {"KB", "KRAVBREV"},
                        {"KN", "KREDITNOTA"},
                        {"KT", "KONTRAKT"},
                        {"LF", "LSGERFÖRDAA"},
                        {"LS", "LÖNESPECIFIKATION"},
                        {"LU", "LAGERUTTAG"},
                        {"MO", "MÄRKNINGSORDER"},
                        {"OB", "ORDERBEKRÄFTELSE"},
                        {"PO", "PRODUKTIONSORDER"},
                        {"PS", "PACKSEDEL"},
                        {"RF", "RÄNTEFAKTURA"},
                        {"SS", "SPECIFIKATIONSEDEL"},
                        {"TO", "TILLVERKNINGSORDER"}});
  bk.title = QStringLiteral(" Vårda BlankettKoder!");
  bk.codeCaption = QStringLiteral("Blanlettkoder");
  bk.note = Note("BlankettKoder");
  bk.okNote = QStringLiteral("Tryck på OK-knappen uppdaterar BlankettKoderna enligt vidståen- de uppgifter!");
  bk.successMessage = QStringLiteral("Samtliga KODER med NAMN är UPPDATERADE i BARQVIST-registret!");
  bk.codeWidthTwips = 375;
  bk.windowWidthTwips = 7440;
  bk.titleColour = 0x800080;
  t.append(bk);

  // The entries are written in list order, so "W", placed after "Z", is inserted last. Within one
  // table each code must differ, since two equal codes would give the same key to two inserts.
  FixedTableSettings otk;
  otk.program = QStringLiteral("BRQV1000");
  otk.tableCode = QStringLiteral("OTK");
  otk.entries = Entries({{"*", "ORDERTYPER"},
                         {"A", "AVTAL"},
                         {"B", "BESTÄLLNING"},
                         {"F", "FAKTURA"},
                         {"I", "INKÖPSORDER"},
                         {"K", "KREDITNOTA"},
                         {"M", "MÄRKNINGSORDER"},
                         {"N", "NORMALORDER"},
                         {"O", "OFFERT"},
                         {"P", "PRODUKTIONSORDER"},
                         {"R", "RESTORDER"},
                         {"S", "SAMMANSÄTTNING"},
                         {"X", "ARBETSORDER"},
                         {"Y", "PACKSEDEL"},
                         {"Z", "FÖLJESEDEL"},
                         {"W", "WEBORDER"}});
  otk.title = QStringLiteral(" Vårda OrderTyper!");
  otk.codeCaption = QStringLiteral("Ordertyp");
  otk.note = Note("OrderTyper", true);
  otk.okNote = QStringLiteral("Tryck på OK-knappen uppdaterar alla  OrderTyperna enligt vidstå- ende uppgifter!");
  t.append(otk);

  // ICT keeps the common title entry "*" and writes its note out in full rather than building it
  // through Note.
  FixedTableSettings ict;
  ict.program = QStringLiteral("BRQI0300");
  ict.tableCode = QStringLiteral("ICT");
  ict.entries = Entries({{"*", "INCOTERMS"},
                         {"A", "EXW EX WORKS"},
                         {"B", "FCA FREE CARRIER"},
                         {"F", "FAS FREE ALSIDE SHIP"},
                         {"I", "FOB FREE ON BOARD"},
                         {"K", "CFR COST AND FREIGHT"},
                         {"N", "CIF COST INS FREIGHT"},
                         {"O", "CPT CARR PAID TO"},
                         {"P", "CIP CARR INS PAID"},
                         {"R", "DAF DELIVER AT FRONT"},
                         {"S", "DES DELIVER EX SHIP"},
                         {"X", "DEQ DELIVER EX QUAY"},
                         {"Y", "DDU DELIVER UNPAID"},
                         {"Z", "DDP DELIVER PAYID"}});
  ict.title = QStringLiteral(" Vårda IncoTerms!");
  ict.codeCaption = QStringLiteral("Incoterms");
  ict.note = QStringLiteral(
      "Alla registrerade IncoTerms gäller för VENK-applikationens samtliga ingående Sy- stemPrefix oberoende "
      "FöretagsIdentitet.");
  ict.okNote = QStringLiteral("Tryck på OK-knappen uppdaterar alla IncoTerms enligt vidstående uppgifter!");
  t.append(ict);

  // ATK, like OTK, uses the note variant with `installed` set.
  FixedTableSettings atk;
  atk.program = QStringLiteral("BRQV1100");
  atk.tableCode = QStringLiteral("ATK");
  atk.entries = Entries({{"*", "ARTIKELTYPER"},
                         {"B", "BEARBETNING"},
                         {"E", "EKONOMSIK"},
                         {"F", "FYSISK ARTIKEL"},
                         {"H", "HUVUDARTIKEL"},
                         {"L", "LEGOARTIKEL"},
                         {"N", "NAMNARTIKEL"},
                         {"P", "PRODUKTION"},
                         {"T", "TRANSITARTIKEL"},
                         {"U", "UNDERARTIKEL"}});
  atk.title = QStringLiteral(" Vårda ArtikelTyper!");
  atk.codeCaption = QStringLiteral("Artikeltyp");
  atk.note = Note("ArtikelTyper", true);
  atk.okNote = QStringLiteral("Tryck på OK-knappen uppdaterar alla ArtikelTyperna enligt vidstå- ende uppgifter!");
  t.append(atk);

  // KTK key examples: "KTK*" for the title entry and "KTKA" for the first code.
  FixedTableSettings ktk;
  ktk.program = QStringLiteral("BRQS0100");
  ktk.tableCode = QStringLiteral("KTK");
  ktk.entries = Entries({{"*", "KONTRAKTSTYPER"},
                         {"A", "AVROP"},
                         {"E", "ERSÄTTNING"},
                         {"F", "FAKTURA"},
                         {"K", "KONTRAKT"},
                         {"M", "MÄRKNINGSSORDER"},
                         {"P", "PRODUKTIONSORDER"},
                         {"S", "SPECIFIKATION"},
                         {"X", "KREDITNOTA"},
                         {"Z", "FÖLJESEDEL"}});
  ktk.title = QStringLiteral(" Vårda KontraktTyper!");
  ktk.codeCaption = QStringLiteral("Kontrakttyp");
  ktk.note = Note("KontraktTyper");
  ktk.okNote = QStringLiteral("Tryck på OK-knappen uppdaterar alla KontraktTyperna enligt vid- stående uppgifter!");
  t.append(ktk);

  // IST writes its note out in full, as HLT and ICT do.
  FixedTableSettings ist;
  ist.program = QStringLiteral("BRQI0100");
  ist.tableCode = QStringLiteral("IST");
  ist.entries = Entries({{"*", "TRANSAKTIONSTYPER"},
                         {"1", "ÄGARBYTE ERSÄTTNING"},
                         {"2", "RETURSÄNDNING GRATIS"},
                         {"3", "ÄGARBYTE UTAN ERSÄTT"},
                         {"4", "FÖRE LÖNEBEARBETNING"},
                         {"5", "EFT LÖNEBEARBETNING"},
                         {"6", "UTHYRNING ELLER LÅN"},
                         {"7", "MELLANSTATLIG PRODUK"},
                         {"8", "BYGGNADSMATERIAL"},
                         {"9", "ANDRA TRANSAKTIONER"}});
  ist.title = QStringLiteral(" Vårda IntraStat TransaktionsTyper!");
  ist.codeCaption = QStringLiteral("Transaktionstyp");
  ist.note = QStringLiteral(
      "Alla registrerade TransaktionsTyper gäller för VENK-applikationens samtliga ingå- ende SystemPrefix "
      "oberoende FöretagsIdentitet.");
  ist.okNote = QStringLiteral("Tryck på OK-knappen uppdaterar alla TransaktionsTyperna enligt vidstående uppgifter!");
  t.append(ist);

  // ISS keeps entry "6" as "FRI", as PTK and FTK do for codes 4 to 9, so each digit from 1 to 9
  // still gets a record.
  FixedTableSettings iss;
  iss.program = QStringLiteral("BRQI0200");
  iss.tableCode = QStringLiteral("ISS");
  iss.entries = Entries({{"*", "TRANSPORTSÄTT"},
                         {"1", "SJÖTRANSPORT"},
                         {"2", "JÄRNVÄGSTRANSPORT"},
                         {"3", "VÄGTRANSPORT"},
                         {"4", "FLYGTRANSPORT"},
                         {"5", "POSTFÖRSÄNDELSE"},
                         {"6", "FRI"},
                         {"7", "FASTA INSTALLATIONER"},
                         {"8", "PÅ INRE VATTEN"},
                         {"9", "EGEN FRAMDRIVNING"}});
  iss.title = QStringLiteral(" Vårda IntraStat TransportSätt!");
  iss.codeCaption = QStringLiteral("Transportsätt");
  iss.note = Note("TransportSätt");
  iss.okNote = QStringLiteral("Tryck på OK-knappen uppdaterar alla TransportSätt enligt vid- stående uppgifter!");
  t.append(iss);

  return t;
}

}  // namespace

// The function-local static is built on the first call only, with thread-safe initialisation under
// C++11, and it lives until the program ends. The references and the pointers that FindFixedTable
// hands out therefore stay valid.
const QList<FixedTableSettings>& FixedTables() {
  static const QList<FixedTableSettings> tables = MakeTables();
  return tables;
}

// Searches linearly in table order and returns nullptr for a program not in the list, so the
// caller has to test the result.
const FixedTableSettings* FindFixedTable(const QString& program) {
  for (const FixedTableSettings& s : FixedTables())
    if (s.program == program) return &s;
  return nullptr;
}

}  // namespace brq
