/*
 * Maintains the currency register: a grid of the records whose keys start with "VK" after the base
 * record VK00, and an entry row for one country code's rate, currency, language digit, EU flag,
 * name, second country code and rounding decimals. Load runs a StartupPlan whose steps open the
 * register and the optional supplier and customer files; its finish reads the own country from
 * VK00 and fills the grid. A click on a code cell, or a fully typed code, calls OpenCodeRecord,
 * and focus then walks the fields in a chain built by ConnectChainField, each field's lost-focus
 * handler checking it. SuppressEvents and SuppressEventsHere keep the focus and change handlers
 * from reacting to moves the code makes itself.
 */
#include "programs/families/currency/currencywindow.h"

#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/qcp1252.h"
#include "platform/urlopen.h"
#include "sub/language.h"
#include "sub/notice.h"
#include "sub/progload.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "sub/sparhtdm.h"
#include "sub/spartblt.h"
#include "sub/validators.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "template/programapp.h"
#include "template/screenshot.h"
#include "template/standardstartup.h"

namespace brq {

// CmdKurs_Click opens this page through OpenUrl.
const QString kExchangeRatePage = QStringLiteral("https://www.riksbank.se/sv/statistik/rantor-och-valutakurser/");

namespace {

constexpr int kWidth = 9795;
constexpr int kHeight = 9660;

// Channels of the reference files.
constexpr qint16 kSupplierChannel = 3;
constexpr qint16 kCustomerChannel = 4;

// Every register key starts with this prefix. LoadCurrencyGrid stops at the first key that does
// not, and BrqData displays it.
const QString kTableCode = QStringLiteral("VK");
// The grid scan starts with a read greater than this key, so the base record itself is never
// listed as a row.
const QString kBaseKey = QStringLiteral("VK00");

// kDeleteRed colours "&TaBort" when deleting is allowed. kTenthRow tints rows 10, 20, 30 and so
// on. kMarkedRow marks rows toggled by a click.
constexpr std::uint32_t kDeleteRed = 0x8080FF;
constexpr std::uint32_t kTenthRow = 0xF4F4F4;
constexpr std::uint32_t kMarkedRow = 0xFEE0DE;

// The grid's columns: header, width in the grid's units, header and data
// alignment codes.
struct GridColumn {
  const char16_t* header;
  double width;
  int headerAlign;
  int dataAlign;
};
// The order matches the cells in FillCurrencyGridRow: code, D1, D2, the two characters of D3,
// Text, K2, K1 and Datum. The alignment codes are 0 left, 1 right and 2 centred.
constexpr GridColumn kGridColumns[CurrencyGrid::kColumns] = {
    {u"LK", 3.1, 2, 2}, {u"Kurs", 8.7, 1, 1}, {u"Kod", 4.2, 2, 2},   {u"S", 2.0, 2, 2},   {u"E", 2.0, 2, 2},
    {u"Land", 23.1, 0, 1}, {u"Lk", 3.1, 2, 2}, {u"A", 2.0, 1, 2}, {u"Datum", 9.8, 0, 2}};

// The rounding examples.
const QString kExamples[2] = {QStringLiteral("1.78"), QStringLiteral("2.43")};

// A number as the run-time library's Val reads it: 0 when it is none.
double NumericValue(QString text) {
  // A blank text, a zero and an unparsable text such as "abc" all give 0. RefuseWrite and
  // TxtKurs_LostFocus therefore treat each of them as a missing rate.
  NormalizeDecimalText(text);
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok ? v : 0.0;
}

// The name is trimmed first, so a name padded by FixText still matches. Coming from one of these
// two programs, the exit button reads "&ÅTER" and CmdExit_Click skips StartNextProgram.
bool IsTopProgram(const QString& program) {
  const QString p = program.trimmed();
  return p == QLatin1String("HUVMENYN") || p == QLatin1String("GRINDVAK");
}

// The default bottom alignment keeps a wrapped caption sitting on the field placed under it.
QLabel* Caption(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignBottom) {
  QLabel* l = MakeLabel(parent, name, text, left, top, width, height);
  l->setWordWrap(true);
  l->setAlignment(align);
  return l;
}

}  // namespace

// The whole layout and every handler are built here, before Load runs the start-up.
CurrencyWindow::CurrencyWindow()
    : RecordEditWindow(QStringLiteral("BRQV0100"), kWidth, kHeight,
                       EditCycleSettings{true, QStringLiteral("BRQ"), QStringLiteral("BARQVIST"), kDataChannel}) {
  BuildWindow();
  ConnectHandlers();
}

// ------------------------------------------------------------------ layout

void CurrencyWindow::BuildWindow() {
  RubText = MakeLabel(this, "RubText", QStringLiteral(" Vårda ValutaKurser!"), 0, 0, kWidth + 5, 420);
  RubText->setFont(SystemFont(QStringLiteral("Calibri"), 14.25, true));
  RubText->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(RubText, colour::Red);
  SetForeColour(RubText, colour::White);

  // BrqData lies over the right end of RubText. InitRegisterForm sets its text to "VK".
  BrqData = MakeLabel(this, "BrqData", QString(), 8925, 0, 555, 420);
  BrqData->setFont(SystemFont(QStringLiteral("Arial"), 14.25, true));
  BrqData->setAlignment(Qt::AlignCenter);
  BrqData->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(BrqData, colour::Red);
  SetForeColour(BrqData, colour::WindowGrey);
  PlaceHelpButton(9510, 45);

  // Notes.
  Frame1 = new QFrame(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Place(Frame1, 45, 450, kWidth - 90, 1440);
  SetBackColour(Frame1, colour::PanelGrey);
  QLabel* frameCaption = MakeLabel(Frame1, "Frame1Caption", QStringLiteral("Notera"), 90, 0);
  SetForeColour(frameCaption, colour::NoteGrey);
  const QString notes[3] = {
      QStringLiteral("Det är viktigt att installationen tilldelas en GrundValuta som därefter alla andra ValutaKurser "
                     "hänförs till för att få rätt beräkning av aktuella In och Utbetalningar."),
      QStringLiteral("Notera att alla nya ValutaKurser kan kräva uppdatering av KontoNummer som är underställda "
                     "ValutaKoder via SYS-V09 programmet!"),
      QStringLiteral("Alla registrerade ValutaKurser gäller för VENK-applikationens samtliga installerade "
                     "SystemPrefix obero- ende FöretagsIdentitet.")};
  const char* noteNames[3] = {"Label0", "Label1", "Label2"};
  const int noteTops[3] = {210, 600, 990};
  const int noteHeights[3] = {390, 390, 390};
  // The three notes are stacked 390 units apart inside Frame1, each 390 high.
  for (int i = 0; i < 3; ++i) {
    QLabel* note = MakeLabel(Frame1, noteNames[i], notes[i], 90, noteTops[i], kWidth - 270, noteHeights[i]);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetForeColour(note, colour::NoteGrey);
  }

  // The grid, and the language panel with the own country at its right.
  GridBox = new CurrencyGrid(this);
  Place(GridBox, 45, 1950, 7395, 3480);
  auto* panel = MakeLabel(this, "Label9", QString(), 7530, 1950, 2220, 2520);
  SetBackColour(panel, colour::PanelGrey);
  MakeLabel(this, "Label8", QStringLiteral("Kod Språk"), 7620, 1995);
  PlaceLanguagePanel(7620, 2220, 1725);
  MakeLabel(this, "Label10", QStringLiteral("Max språk:"), 7530, 4560);
  // LblSprak shows LastLanguageText once the languages are loaded. LblGval shows the own country,
  // or "XX" when VK00 is missing.
  LblSprak = MakeBorderedBox(this, QStringLiteral("LblSpråk"), colour::PanelGrey, 8820, 4530, 330, 270);
  LblSprak->setAlignment(Qt::AlignCenter);
  MakeLabel(this, "Label12", QStringLiteral("Egen valuta:"), 7530, 4890);
  LblGval = MakeBorderedBox(this, QStringLiteral("LblGval"), colour::PanelGrey, 8820, 4845, 450, 330, FieldFont());
  LblGval->setAlignment(Qt::AlignCenter);
  Caption(this, "Label13", QStringLiteral("Datum visar sen- aste utförda ändring!"), 7530, 5220, 2220, 390,
          Qt::AlignLeft | Qt::AlignTop);
  LblDatum = MakeBorderedBox(this, QStringLiteral("LblDatum"), colour::PanelGrey, 7530, 5625, 1140, 270);
  LblDatum->setAlignment(Qt::AlignCenter);

  // Under the grid: the help notes, the count of rows, the rounding examples.
  HlpText1 = Caption(this, "HlpText1",
                     QStringLiteral("Notera att registrering av ValutaKurser också ger alla LandsKoder som kan an- "
                                    "vändas för LEVERANTÖR och KUND-identiteter!"),
                     45, 5490, 6450, 420, Qt::AlignLeft | Qt::AlignTop);
  SetForeColour(HlpText1, colour::Navy);
  // AdvanceGridRow writes the number of rows loaded so far here.
  LblIndex = MakeBorderedBox(this, QStringLiteral("LblIndex"), colour::WindowGrey, 6960, 5490, 480, 240);
  LblIndex->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  HlpText2 = MakeLabel(this, "HlpText2", QStringLiteral("Markera visad LandsKod för avsedd KursÄndring!"), 45, 5925,
                       6450, 240);
  SetForeColour(HlpText2, colour::Navy);
  MakeLabel(this, "Label14", QStringLiteral("Värde  Avrundat"), 7530, 5955);
  // Each example gets a row 270 units below the one before: LblVärde1 and LblVärde2 hold the raw
  // value and LblRunda1 and LblRunda2 hold the rounded one.
  for (int i = 0; i < 2; ++i) {
    const int top = 6195 + i * 270;
    LblVarde[i] = MakeBorderedBox(this, QStringLiteral("LblVärde%1").arg(i + 1), colour::PanelGrey, 7530, top, 600, 240);
    LblRunda[i] = MakeBorderedBox(this, QStringLiteral("LblRunda%1").arg(i + 1), colour::White, 8220, top, 600, 240);
    LblVarde[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblRunda[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  MakeLabel(this, "Label15", QStringLiteral("Det är viktigt att ValutaKod och tillhörande LandsKod är ISO-kod:"), 45,
            6240, 6450, 240);
  MakeLabel(this, "Label16", QStringLiteral("(För Sverige är ISO-koden SE respektive SEK enligt ovan)"), 45, 6480,
            6450, 240);

  // The entry row: captions above their fields.
  const int captionTop = 6780;
  const int rowTop = 7230;
  Caption(this, "Label20", QStringLiteral("Lands- kod."), 45, captionTop, 660, 420);
  TxtData = MakeField(this, "TxtData", 2, 45, rowTop, 420, false);
  Caption(this, "Label21", QStringLiteral("Valuta- kurs."), 765, captionTop, 1110, 420);
  TxtKurs = MakeField(this, "TxtKurs", 7, 765, rowTop, 1140, false);
  Caption(this, "Label22", QStringLiteral("Valuta- kod"), 1995, captionTop, 690, 420);
  TxtVkod = MakeField(this, "TxtVkod", 3, 1995, rowTop, 570, false);
  Caption(this, "Label23", QStringLiteral("K"), 2805, captionTop, 285, 420, Qt::AlignHCenter | Qt::AlignBottom);
  TxtSkod = MakeField(this, "TxtSkod", 1, 2805, rowTop, 285, false);
  Caption(this, "Label24", QStringLiteral("EU-Land (J/N)"), 3120, captionTop, 780, 420);
  TxtEkod = MakeField(this, "TxtEkod", 1, 3180, rowTop, 285, false);
  Caption(this, "Label25", QStringLiteral("Land"), 3960, captionTop, 1200, 420);
  TxtLand = MakeField(this, "TxtLand", 20, 3555, rowTop, 3120, false);
  Caption(this, "Label26", QStringLiteral("Landskod"), 6780, captionTop, 900, 420);
  TxtLkod = MakeField(this, "TxtLkod", 2, 6780, rowTop, 420, false);
  Caption(this, "Label27", QStringLiteral("Avrunda decimaler"), 7740, captionTop, 1500, 420);
  TxtAkod = MakeField(this, "TxtAkod", 1, 7770, rowTop, 285, false);
  // The one-character fields for the language digit, the EU flag and the decimals are centred.
  for (QLineEdit* f : {TxtSkod, TxtEkod, TxtAkod}) f->setAlignment(Qt::AlignCenter);

  // The record's fields the value fields hold (the language digit and the EU
  // flag share D3 and are joined in CompleteRecord).
  BindField(TxtKurs, &RegisterRecord::D1);
  BindField(TxtVkod, &RegisterRecord::D2);
  BindField(TxtLand, &RegisterRecord::Text);
  BindField(TxtLkod, &RegisterRecord::K2);
  BindField(TxtAkod, &RegisterRecord::K1);

  // Help notes of the two buttons, then the buttons in a row.
  HlpText3 = Caption(this, "HlpText3",
                     QStringLiteral("Tryck KurserKnappen för in- formation från RiksBanken om aktuella ValutaKurser!"),
                     45, 7620, 4665, 420, Qt::AlignLeft | Qt::AlignTop);
  HlpText4 = Caption(this, "HlpText4",
                     QStringLiteral("Tryck på ValutaKnappen för anrop av GrundValutaPro- grammet!"), 4890, 7620,
                     4860, 420, Qt::AlignLeft | Qt::AlignTop);
  for (QLabel* l : {HlpText3, HlpText4}) SetForeColour(l, colour::Navy);

  const int buttonTop = 8175;
  // Buttons step 1380 units apart. For example, left(3) = 90 + 3 * 1380 = 4230, where "&TaBort" is
  // placed.
  const auto left = [](int i) { return 90 + i * 1380; };
  CmdNytt = MakeFramedButton(this, "CmdNytt", QStringLiteral("&Nytt"), left(0), buttonTop, colour::Teal, "RamNytt");
  CmdNytt->setToolTip(QStringLiteral("Tryck NYTT-knappen för att VÄLJA en annan FÖRETAGS-identitet!"));
  CmdKurs = MakeFramedButton(this, "CmdKurs", QStringLiteral("&Kurser"), left(1), buttonTop, colour::Navy, "RamKurs");
  CmdProg = MakeFramedButton(this, "CmdProg", QStringLiteral("&Valuta"), left(2), buttonTop, colour::Teal, "RamProg");
  // The edit buttons of the cycle, moved into the row with their frames.
  PlaceEditButtons(left(3), buttonTop);
  CmdKlar->setFont(SystemFont(QStringLiteral("Calibri"), 9.75, true));
  const std::pair<QPushButton*, const char*> edit[3] = {{CmdBort, "RamBort"}, {CmdKlar, "RamKlar"}, {CmdBryt, "RamBryt"}};
  // Each edit button's frame label is put 45 units left of and above its button and made 90 units
  // larger, so it rings the button.
  for (int i = 0; i < 3; ++i) {
    Place(edit[i].first, left(3 + i), buttonTop, 1185, 375);
    if (auto* frame = findChild<QLabel*>(QLatin1String(edit[i].second)))
      Place(frame, left(3 + i) - 45, buttonTop - 45, 1275, 465);
  }
  MakeFramedButton(this, "CmdExit", QStringLiteral("MEN&YN"), left(6), buttonTop, colour::Teal, "RamMeny",
                   ButtonFont(), CmdExit);

  LblXfile = MakeLabel(this, "LblXfile", QString(), 45, 8775, 3165, 240);
  LblXfile->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblXfile, colour::PanelGrey);
  SetForeColour(LblXfile, colour::NoteGrey);

  // The status line, with the seconds left at its right end.
  const int lineWidth = kWidth - 90;
  Place(Mb, 45, 9315, lineWidth, 285);
  // The time label ends flush with the status line: its left edge is 45 + 9705 - 615 = 9135.
  SetTimeLabel(MakeLabel(this, "LblTiden", QString(), 45 + lineWidth - 615, 9315, 615, 285));
  LblTiden->setFont(FieldFont());
  LblTiden->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LblTiden->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblTiden, colour::PanelGrey);
  SetForeColour(LblTiden, colour::NoteGrey);
  // Mf sits inset inside Mb. Mb is lowered and Mf raised so the prompt text stays above its box.
  Place(Mf, 105, 9360, lineWidth - 735, 210);
  Mb->lower();
  Mf->raise();

  const QList<QWidget*> order = {GridBox, TxtData, TxtKurs, TxtVkod, TxtSkod, TxtEkod, TxtLand, TxtLkod, TxtAkod,
                                 CmdNytt, CmdKurs, CmdProg, CmdBort, CmdKlar, CmdBryt, CmdExit, CmdHelp};
  // Tab order follows the visual order: grid, entry row left to right, then the buttons. The
  // labels are taken out of focus so Tab never stops on them.
  for (int i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
  for (QLabel* l : findChildren<QLabel*>()) l->setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------- handlers

void CurrencyWindow::ConnectChainField(QLineEdit* field, std::function<QString()> fixedValue,
                                       std::function<QString()> prompt, const QString& emptyPrevious,
                                       QWidget* next) {
  // When fixedValue yields a non-null string, the field is filled with it and focus moves on with
  // no typing; only a null string counts as "no fixed value". Otherwise the field is prompted,
  // cleared and shown yellow, and its old text is kept in PreviousText for the lost-focus handler
  // to restore when the field is left empty.
  OnGotFocus(field, [this, field, fixedValue, prompt, emptyPrevious, next] {
    const QString fixed = fixedValue ? fixedValue() : QString();
    if (!fixed.isNull()) {
      SetFieldText(field, fixed);
      MoveOn(next);
      return;
    }
    Mf->setText(prompt());
    PreviousText = field->text();
    // The default applies only to a blank old text. For example, a new record's rate field is left
    // with Enter, PreviousText becomes "1", and TxtKurs_LostFocus formats that value.
    if (PreviousText.trimmed().isEmpty() && !emptyPrevious.isNull()) PreviousText = emptyPrevious;
    SetFieldText(field, QString());
    SetBackColour(field, colour::Yellow);
  });
}

void CurrencyWindow::ConnectHandlers() {
  connect(GridBox, &CurrencyGrid::CellClicked, this, [this](int column, int row) { GridBox_Click(column, row); });
  OnGotFocus(GridBox, [this] { GridBox_GotFocus(); });
  // Enter (13) is consumed so it does not also reach the view.
  OnKeyPress(GridBox, [this](qint16& k) {
    // Enter on a cell does what a click on it does.
    if (k != 13) return;
    k = 0;
    const QModelIndex i = GridBox->currentIndex();
    if (i.isValid()) GridBox_Click(i.column() + 1, i.row() + 1);
  });

  OnGotFocus(TxtData, [this] { TxtData_GotFocus(); });
  OnChange(TxtData, [this] { CheckCountryCodeKeys(); });
  OnKeyPress(TxtData, [this](qint16& k) { TxtData_KeyPress(k); });
  WhiteWhenLeft(TxtData);

  // Codes SE and EU get forced values, and a null argument leaves that code free. For example,
  // TxtKurs is forced to "1.000" for SE but prompted for EU.
  const auto fixedFor = [this](const QString& se, const QString& eu) {
    return [this, se, eu]() -> QString {
      if (Code() == QLatin1String("SE") && !se.isNull()) return se;
      if (Code() == QLatin1String("EU") && !eu.isNull()) return eu;
      return QString();
    };
  };
  const auto code = [this] { return Code(); };

  ConnectChainField(
      TxtKurs, fixedFor(QStringLiteral("1.000"), QString()),
      [this, code] {
        // Each entry to the rate field takes "&OK" away, so a changed rate has to pass the rest of
        // the chain first.
        DisableButton(CmdKlar);
        return QStringLiteral("Ange KURSEN eller [ENTER] för '") + code() + QStringLiteral("' gällande LANDS-kod!");
      },
      QStringLiteral("1"), TxtVkod);
  OnChange(TxtKurs, [this] { CheckRateKeys(); });
  EnterToNext(TxtKurs, TxtVkod);
  OnLostFocus(TxtKurs, [this] { TxtKurs_LostFocus(); });

  ConnectChainField(
      TxtVkod, fixedFor(QStringLiteral("SEK"), QStringLiteral("EUR")),
      [code] { return QStringLiteral("Ange VALUTAN med 3 bokstäver '") + code() + QStringLiteral("' gällande LANDS-kod!"); },
      QString(), TxtSkod);
  OnChange(TxtVkod, [this] { CheckCurrencyCodeKeys(); });
  EnterToNext(TxtVkod, TxtSkod);
  OnLostFocus(TxtVkod, [this] { TxtVkod_LostFocus(); });

  ConnectChainField(
      TxtSkod, fixedFor(QStringLiteral("0"), QString()),
      [code] {
        return QStringLiteral("Ange SPRÅK-kod [0] - [") + LastLanguageText + QStringLiteral("] för '") + code() +
               QStringLiteral("' gällande LANDS-kod!");
      },
      QStringLiteral("0"), TxtEkod);
  OnChange(TxtSkod, [this] { CheckCurrencyLanguageKeys(); });
  EnterToNext(TxtSkod, TxtEkod);
  OnLostFocus(TxtSkod, [this] { TxtSkod_LostFocus(); });

  ConnectChainField(
      TxtEkod, fixedFor(QStringLiteral("J"), QStringLiteral("J")),
      [this] {
        // The EU field's text is set back to black, dropping the yes/no colours that
        // OpenCodeRecord may have put on it.
        SetForeColour(TxtEkod, colour::Black);
        return QStringLiteral("Ange EU med [J] eller [N] annars [ENTER] för [J] gällande VAKUTA-kod!");
      },
      QStringLiteral("J"), TxtLand);
  // Neither J nor N kept: J comes back when the field is left empty.
  OnGotFocus(TxtEkod, [this] {
    if (PreviousText != QLatin1String("J") && PreviousText != QLatin1String("N") && TxtEkod->text().isEmpty())
      PreviousText = QStringLiteral("J");
  });
  OnChange(TxtEkod, [this] {
    // The EU field has no key check: one character moves focus on, and TxtEkod_LostFocus validates
    // it.
    if (TxtEkod->text().size() == 1) MoveOn(TxtLand);
  });
  EnterToNext(TxtEkod, TxtLand);
  OnLostFocus(TxtEkod, [this] { TxtEkod_LostFocus(); });

  ConnectChainField(
      TxtLand, fixedFor(QStringLiteral("SVERIGE"), QStringLiteral("EUROPAUNIONEN")),
      [code] { return QStringLiteral("Ange LAND för '") + code() + QStringLiteral("' gällande LANDS-kod!"); },
      QString(), TxtLkod);
  OnChange(TxtLand, [this] { CheckCountryNameKeys(); });
  EnterToNext(TxtLand, TxtLkod);
  OnLostFocus(TxtLand, [this] { TxtLand_LostFocus(); });

  // The country code again: always taken from the code field.
  ConnectChainField(TxtLkod, code, {}, QString(), TxtAkod);
  WhiteWhenLeft(TxtLkod);

  // The decimals field has no fixed value, so it is always prompted. Its chain target CmdKlar
  // makes MoveOn call MoveToOk.
  ConnectChainField(
      TxtAkod, {}, [] { return QStringLiteral("Ange ANTAL gällande DECIMALER för AVRUNDNING av TOTAL-belopp!"); },
      QStringLiteral("2"), CmdKlar);
  OnChange(TxtAkod, [this] { CheckDecimalKeys(); });
  // Enter here goes straight to "&OK", because this field has no EnterToNext.
  OnKeyPress(TxtAkod, [this](qint16& k) {
    if (k != 13) return;
    k = 0;
    MoveToOk();
  });
  OnLostFocus(TxtAkod, [this] { TxtAkod_LostFocus(); });

  connect(CmdNytt, &QPushButton::clicked, this, [this] { CmdNytt_Click(); });
  FixedPrompt(CmdNytt, QStringLiteral("Tryck [NYTT] för REGISTRERA en NY gällande VALUTA-kurs!"));
  connect(CmdKurs, &QPushButton::clicked, this, [this] { CmdKurs_Click(); });
  FixedPrompt(CmdKurs, QStringLiteral("Tryck [KURSER] för ANROP av SEB för VALUTA-kurser!"));
  connect(CmdProg, &QPushButton::clicked, this, [this] { CmdProg_Click(); });
  FixedPrompt(CmdProg, QStringLiteral("Tryck [VALUTA] för VÅRD av KURSERS relation GRUND-valuta!"));
  OnLostFocus(CmdProg, [] { RestoreStatusLine(); });
  connect(CmdExit, &QPushButton::clicked, this, [this] { CmdExit_Click(); });
  OnGotFocus(CmdExit, [] { HintExitButton(); });
  SetCancelButton(CmdExit);
}

void CurrencyWindow::MoveOn(QWidget* next) {
  // "&OK" is reached only through MoveToOk. Any other target is enabled and whitened first,
  // because a disabled widget cannot take the focus.
  if (next == CmdKlar) {
    MoveToOk();
    return;
  }
  EnableWhite(next);
  next->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- helpers

QString CurrencyWindow::RecordKey() const { return kTableCode + Cp1252Upper(TxtData->text()); }

// This is the code the delete question names.
QString CurrencyWindow::DeleteQuestionCode() const { return TxtData->text(); }

void CurrencyWindow::CompleteRecord() {
  // D3 is two characters: the language digit then the EU flag, each cut or padded to one
  // character. For example, "0" and "J" give "0J"; OpenCodeRecord and FillCurrencyGridRow split it
  // back with left(1) and mid(1, 1).
  CurrentRegister.D3 = FixText(TxtSkod->text(), 1) + FixText(TxtEkod->text(), 1);
}

bool CurrencyWindow::RefuseWrite() {
  // No rate, no currency, no country: back to the field, without a message.
  QLineEdit* missing = nullptr;
  // Checked in field order, so focus lands on the first missing value. True stops the write.
  if (NumericValue(TxtKurs->text()) == 0)
    missing = TxtKurs;
  else if (TxtVkod->text().trimmed().isEmpty())
    missing = TxtVkod;
  else if (TxtLand->text().trimmed().isEmpty())
    missing = TxtLand;
  if (!missing) return false;
  missing->setFocus(Qt::OtherFocusReason);
  return true;
}

void CurrencyWindow::ReadOwnCountry() {
  // Read without a lock and without unpacking: the current record stays as
  // it is; the own country is columns 15-16 of VK00.
  qint16 result = 1;
  // result stays non-zero unless the read finds VK00.
  ReadRecord(kBaseKey, kDataChannel, kNoLock, kQuiet, result);
  if (result == 0) {
    OwnCountryCode = RecordBuffer.mid(14, 2);
    LblGval->setText(OwnCountryCode);
  } else if (CallFrame.Status == 4) {  // no base record (any other failure keeps what was known)
    OwnCountryCode.clear();
    LblGval->setText(QStringLiteral("XX"));
  }
}

// ---------------------------------------------------------------- start-up

bool CurrencyWindow::Load() {
  // The steps run in the order pushed and finish runs after them. RunStartup's result tells
  // whether the start-up went through.
  StartupPlan plan;
  plan.versionDate = QStringLiteral("2022-10-16");
  plan.resetFields = [this] { InitRegisterForm(); };
  plan.steps.push_back({QStringLiteral("ExitButton"), [this](qint16&) {
                          if (IsTopProgram(ReturnProgram)) {
                            CmdExit->setText(QStringLiteral("&ÅTER"));
                            ChainFlag = QStringLiteral("N");
                          } else {
                            SetExitButtonCaption();
                          }
                        }});
  // The first reference failure that OpenCurrencyRegisterFiles returns ends the start-up here.
  plan.steps.push_back({QStringLiteral("OpenCurrencyRegisterFiles"), [this](qint16& r) { OpenCurrencyRegisterFiles(r); }});
  plan.steps.push_back(ReadSignRecordStep());
  plan.steps.push_back(LoadLanguagesStep());
  plan.steps.push_back({QStringLiteral("ShowLastLanguage"), [this](qint16&) { LblSprak->setText(LastLanguageText); }});
  plan.steps.push_back(CheckRightsStep());
  plan.steps.push_back({QStringLiteral("HelpTextFlag"), [this](qint16&) {
                          // Only the flag "N" hides the help notes; any other value leaves them
                          // shown.
                          if (HelpTextFlag != QLatin1String("N")) return;
                          HlpText1->setEnabled(false);
                          HlpText2->setEnabled(false);
                          HlpText3->hide();
                          HlpText4->hide();
                        }});
  plan.finish = [this] {
    qint16 found = 1;
    ReadRecord(kBaseKey, kDataChannel, kNoLock, kQuiet, found);
    // Without VK00 the grid is not loaded, and focus goes to "&Valuta" so the base currency can be
    // registered first.
    if (found != 0) {
      LblGval->setText(QStringLiteral("XX"));
      ShowMessage(JoinParagraphs({QStringLiteral("Avsedd LANDSKOD som EGEN och GRUNDVALUTA är EJ registrerad!"),
                                  QStringLiteral("Tryck [VALUTA] knappen!")}),
                  KindWarning);
      CmdProg->setFocus(Qt::OtherFocusReason);
      return;
    }
    OwnCountryCode = RecordBuffer.mid(14, 2);
    LblGval->setText(OwnCountryCode);
    LoadCurrencyGrid(RowsLoaded);
    // Events are handled again only after the grid is filled, so the focus moves below reach their
    // handlers.
    SuppressEvents = 0;
    if (RowsLoaded != 0) {
      GridBox->setEnabled(true);
      GridBox->setFocus(Qt::OtherFocusReason);
    } else {
      // With no rows in the register, a new code is entered at once.
      EnableWhite(TxtData);
      TxtData->setFocus(Qt::OtherFocusReason);
    }
  };
  const bool started = RunStartup(plan);
  if (started) SaveScreenshotWhenAsked(this);
  return started;
}

void CurrencyWindow::InitRegisterForm() {
  EnableButton(CmdKurs, colour::ButtonBlue);
  EnableButton(CmdProg, colour::ButtonBlue);
  EnableButton(CmdNytt, colour::Yellow);
  DisableField(TxtData);
  DisableField(TxtSkod);
  DisableField(TxtEkod);
  BrqData->setText(kTableCode);
  // TidVisa gets a one-second interval and is left stopped.
  TidVisa->setInterval(1000);
  TidVisa->stop();
  SetupCurrencyGrid();
}

void CurrencyWindow::OpenCurrencyRegisterFiles(qint16& result) {
  OpenRegisterFiles(result, LblXfile);
  if (result == 1) return;
  // The sibling ledgers' registers, where they are installed.
  const QString dataRoot = FixText(DataDrive, 2) + QLatin1Char('\\') + FixText(DataRoot, 7) + QLatin1Char('\\');
  const struct {
    QString path;
    void (*open)(qint16, qint16&);
    qint16 channel;
    qint16* flag;
  } references[2] = {{dataRoot + QStringLiteral("FZM\\FZM-LRTR.BTR"), &OpenSupplierFile, kSupplierChannel, &SupplierFileOpen},
                     {dataRoot + QStringLiteral("GXW\\GXW-KUND.BTR"), &OpenCustomerFile, kCustomerChannel, &CustomerFileOpen}};
  // Each flag starts at 0. A file that is not installed is skipped and keeps flag 0. An open
  // failure returns its code, and a successful open sets the flag to 1. RefuseDelete checks only
  // files whose flag is 1.
  for (const auto& ref : references) {
    *ref.flag = 0;
    qint16 exists = 1;
    RecordFileInstalled(ref.path, ref.channel, exists);
    if (exists != 0) continue;
    qint16 opened = 1;
    ref.open(ref.channel, opened);
    if (opened > 0) {
      result = opened;
      return;
    }
    *ref.flag = 1;
  }
  result = 0;
}

// ---------------------------------------------------------------- the grid

void CurrencyWindow::SetupCurrencyGrid() {
  GridBox->setEnabled(false);
  GridFirstRow = 1;
  // The grid starts at 19 blank rows and grows one row at a time in AdvanceGridRow. It stays
  // disabled until it is loaded.
  GridLastRow = 19;
  GridRowCount = 0;
  GridBox->SetRows(CurrencyGrid::kStartRows);
  GridBox->CurrentRow = 0;
  for (int c = 1; c <= CurrencyGrid::kColumns; ++c) {
    const GridColumn& col = kGridColumns[c - 1];
    GridBox->SetColumnUnits(c, col.width);
    GridBox->SetHeader(c, QString::fromUtf16(col.header), col.headerAlign, c == 1 ? colour::LightYellow : 0);
  }
  ClearGridRows(GridFirstRow, GridLastRow);
}

void CurrencyWindow::ClearGridRows(int firstRow, int lastRow) {
  // The row count is always set to lastRow. Once rows are blanked, later calls skip the blanking
  // until AdvanceGridRow resets GridRowsCleared to 0.
  GridBox->SetRows(lastRow);
  if (GridRowsCleared == 1) return;
  GridRowsCleared = 1;
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int c = 1; c <= CurrencyGrid::kColumns; ++c) {
      GridBox->SetBackColour(r, c, colour::White);
      GridBox->SetText(r, c, QString());
    }
  }
  YieldToUi();
}

void CurrencyWindow::LoadCurrencyGrid(qint16& result) {
  SetupCurrencyGrid();
  result = 0;
  GridRowCount = 0;
  QString key = kBaseKey;
  // The comparison is between characters. For example, LastLanguage 3 gives '3', so D3 "5J" has
  // '5' > '3' and draws the warning. Such a record is still listed.
  const QChar lastLanguage = QString::number(LastLanguage).back();
  for (;;) {
    qint16 read = 0;
    ReadNextRecord(key, kDataChannel, kReadGreater, read);
    // The scan ends on the first failed read or the first key without "VK". result then holds the
    // number of rows filled.
    if (read > 0) break;
    const QString found = CallFrame.Key;
    if (!found.startsWith(kTableCode)) break;
    UnpackRegisterRecord();
    // For example, the key "VKSE..." gives "SE".
    const QString country = found.left(4).right(2);
    const QString d3 = CurrentRegister.D3.str();
    if (!d3.isEmpty() && d3.at(0) > lastLanguage) {
      ShowMessage(JoinParagraphs({QStringLiteral("Läst VALUTA-kod '") + country +
                                      QStringLiteral("' har EJ tillåten SPRÅK-kod!"),
                                  QStringLiteral("Utför ÄNDRING av FÄLTET för SPRÅK-koden!"),
                                  QStringLiteral("Högsta VÄRDE för SPRÅK-koden:  ") + QString::number(LastLanguage)}),
                  KindWarning);
    }
    if (NumericValue(CurrentRegister.D1.str()) == 0 || CurrentRegister.D2.str().trimmed().isEmpty()) {
      ShowMessage(JoinParagraphs({QStringLiteral("Läst VALUTA-kod '") + CurrentRegister.Kod.str().right(2) +
                                      QStringLiteral("' har INGEN avsedd KURS registrerad!"),
                                  QStringLiteral("Denna KURS måste REGISTRERAS visa DETTA program!")}),
                  KindWarning);
    }
    // The row counter is advanced before the fill, so GridBox->CurrentRow is the row the record is
    // written to.
    AdvanceGridRow(result, GridRowCount, GridFirstRow, GridLastRow);
    FillCurrencyGridRow();
    TintTenthGridRow();
    // The next read starts strictly after the key just listed.
    key = found;
  }
  GridBox->setEnabled(true);
}

void CurrencyWindow::AdvanceGridRow(qint16& index, qint16& rowCount, qint16& firstRow, qint16& lastRow) {
  // The limit is tested before the increment.
  if (index > MaxListIndex) AbortOnIndexLimit();
  index = qint16(index + 1);
  rowCount = index;
  GridRowsCleared = 0;
  // Past the last row the grid grows by one. For example, the 20th record sets firstRow and
  // lastRow to 20, and ClearGridRows makes row 20 and blanks it.
  if (index > lastRow) {
    firstRow = index;
    lastRow = index;
    ClearGridRows(firstRow, lastRow);
  }
  LblIndex->setText(QString::number(index));
  GridBox->CurrentRow = index;
  YieldToUi();
}

void CurrencyWindow::FillCurrencyGridRow() {
  const RegisterRecord& r = CurrentRegister;
  const QString d3 = r.D3.str();
  // Columns 4 and 5 split D3. Column 1 shows the last two characters of Kod, that is, the code
  // without "VK".
  const QString cells[CurrencyGrid::kColumns] = {r.Kod.str().right(2), r.D1, r.D2, d3.left(1), d3.mid(1, 1),
                                                 r.Text, r.K2, r.K1, r.Datum};
  const int row = GridBox->CurrentRow;
  for (int c = 1; c <= CurrencyGrid::kColumns; ++c) {
    GridBox->CurrentColumn = c;
    GridBox->SetAlignment(row, c, kGridColumns[c - 1].dataAlign);
    // The code column is navy on light yellow, like its header. Its cells are therefore never
    // white, so neither tinting nor marking touches them.
    if (c == 1) {
      GridBox->SetForeColour(row, c, colour::Navy);
      GridBox->SetBackColour(row, c, colour::LightYellow);
    }
    GridBox->SetText(row, c, cells[c - 1]);
  }
}

namespace {
// True for rows 10, 20, 30 and so on.
bool EndsInZero(int row) { return row % 10 == 0; }
}  // namespace

void CurrencyWindow::TintTenthGridRow() {
  const int row = GridBox->CurrentRow;
  if (!EndsInZero(row)) return;
  for (int c = 1; c <= CurrencyGrid::kColumns; ++c)
    if (GridBox->BackColour(row, c) == colour::White) GridBox->SetBackColour(row, c, kTenthRow);
  YieldToUi();
}

void CurrencyWindow::HighlightGridRow() {
  const int row = GridBox->CurrentRow;
  // Tinted rows are never marked. Only white cells turn marked, and unmarking turns only marked
  // cells back to white, so the tint survives.
  if (EndsInZero(row)) return;
  for (int c = 1; c <= CurrencyGrid::kColumns; ++c)
    if (GridBox->BackColour(row, c) == colour::White) GridBox->SetBackColour(row, c, kMarkedRow);
  YieldToUi();
}

void CurrencyWindow::UnhighlightGridRow() {
  const int row = GridBox->CurrentRow;
  if (EndsInZero(row)) return;
  for (int c = 1; c <= CurrencyGrid::kColumns; ++c)
    if (GridBox->BackColour(row, c) == kMarkedRow) GridBox->SetBackColour(row, c, colour::White);
  YieldToUi();
}

void CurrencyWindow::GridBox_GotFocus() {
  Mf->setText(QStringLiteral("Markera RADEN för ÄNDRING av VISADE uppgifter!"));
  // Entering the grid drops the entry row and any edit state, and enables "&Nytt", "&Valuta" and
  // the exit button.
  AbortFlag = 0;
  ClearRegisterFields();
  EnableButton(CmdNytt, colour::Yellow);
  EnableButton(CmdProg, colour::ButtonBlue);
  EnableButton(CmdExit, colour::LightYellow);
  EnableWhite(TxtData);
}

void CurrencyWindow::GridBox_Click(int column, int row) {
  // Clicks below the loaded rows, for example on blank rows up to 19, are ignored.
  if (row > GridRowCount || row <= 0 || column <= 0) return;
  GridBox->CurrentRow = row;
  GridBox->CurrentColumn = column;
  PreviousText = GridBox->Text(row, column);
  YieldToUi();
  // Column 1 opens the record. Any other column toggles the row's mark, judged by the colour of
  // the clicked cell.
  if (column == 1) {
    SelectGridRowCode();
    return;
  }
  if (GridBox->BackColour(row, column) == kMarkedRow)
    UnhighlightGridRow();
  else
    HighlightGridRow();
}

void CurrencyWindow::SelectGridRowCode() {
  // The grid takes the focus before TxtData is filled. Were GridBox_GotFocus to run, its
  // ClearRegisterFields would otherwise erase the code just written.
  GridBox->setFocus(Qt::OtherFocusReason);
  YieldToUi();
  GridBox->CurrentColumn = 1;
  const int row = GridBox->CurrentRow;
  const QString code = GridBox->Text(row, 1);
  if (code.trimmed().isEmpty()) return;
  // The code cell turns yellow to show the chosen row. A blank code opens nothing.
  GridBox->SetBackColour(row, 1, colour::Yellow);
  SetFieldText(TxtData, code);
  OpenCodeRecord();
}

// ------------------------------------------------------------ the code field

void CurrencyWindow::ClearRegisterFields() {
  ClearEditState();
  for (QLabel* l : LblVarde) l->clear();
  for (QLabel* l : LblRunda) l->clear();
  SetBackColour(TxtEkod, colour::White);
  SetForeColour(TxtEkod, colour::Black);
  // The language field's warning colours go with the record that had them.
  SetForeColour(TxtSkod, colour::Black);
  DisableButton(CmdNytt);
  DisableField(TxtSkod);
  DisableField(TxtEkod);
  // The suppression lasts to the end of the method, so clearing TxtData does not trigger
  // CheckCountryCodeKeys.
  SuppressEventsHere suppressed;
  TxtData->clear();
  TxtSkod->clear();
  TxtEkod->clear();
}

void CurrencyWindow::TxtData_GotFocus() {
  DisableButton(CmdNytt);
  IdleTicks = 0;
  HintEnterData(QStringLiteral("KOD"));
  SetBackColour(TxtData, colour::Yellow);
}

void CurrencyWindow::CheckCountryCodeKeys() {
  // A refused character ends the check. Only a full-length code opens the record, so typing its
  // last letter works like Enter.
  if (CheckFieldCharacters(TxtData, TestLetters) != 0) return;
  if (TxtData->text().size() != CodeLength) return;
  SetFieldText(TxtData, Cp1252Upper(TxtData->text()));
  OpenCodeRecord();
}

void CurrencyWindow::TxtData_KeyPress(qint16& keyAscii) {
  if (keyAscii != 13) return;
  keyAscii = 0;
  // An empty code returns to the grid.
  if (TxtData->text().isEmpty()) {
    // Back to the grid; without a loaded grid the field keeps the focus.
    if (GridBox->isEnabled()) GridBox->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (TxtData->text().size() < CodeLength) {
    ReportFieldTooShort(CodeLength);
    TxtData->setFocus(Qt::OtherFocusReason);
    return;
  }
  OpenCodeRecord();
}

void CurrencyWindow::EnableCurrencyFields() {
  // TxtKurs is left out; OpenCodeRecord enables it only once the language digit has passed.
  for (QLineEdit* f : {TxtVkod, TxtSkod, TxtEkod, TxtLand, TxtLkod, TxtAkod}) EnableWhite(f);
}

void CurrencyWindow::OpenCodeRecord() {
  // Events stay off while the record is opened, so filling the fields triggers none of their
  // handlers.
  ForceSuppressEvents();
  GridBox->setEnabled(false);
  DisableButton(CmdNytt);
  DisableButton(CmdProg);
  SetFieldText(TxtData, Cp1252Upper(TxtData->text()));
  OpenRecord({TxtData});
  IdleTicks = 0;
  const QString code = Code();

  // Mode 2 means the fields were filled from a stored record, whose D3 is split into the digit and
  // flag fields.
  if (RecordMode == 2) {
    const QString d3 = CurrentRegister.D3.str();
    TxtSkod->setText(d3.left(1));
    TxtEkod->setText(d3.mid(1, 1));
    // "&TaBort" waits for the language check below.
    DisableButton(CmdBort);
    EnableCurrencyFields();
    ShowRoundingExamples();
    (void)TestYesNo(TxtEkod->text());  // only its colours
    SetBackColour(TxtEkod, std::uint32_t(YesNoBackColour));
    SetForeColour(TxtEkod, std::uint32_t(YesNoForeColour));
    const QChar lastLanguage = QString::number(LastLanguage).back();
    // This is the same digit check as in LoadCurrencyGrid. A digit that is too high is shown in
    // navy and white, and focus is held on the language field with "&TaBort" left off.
    if (!d3.isEmpty() && d3.at(0) > lastLanguage) {
      SetBackColour(TxtSkod, colour::Navy);
      SetForeColour(TxtSkod, colour::White);
      ShowMessage(JoinParagraphs({QStringLiteral("Läst VALUTA-kod '") + CallFrame.Key.left(4).right(2) +
                                      QStringLiteral("' har EJ tillåten SPRÅK-kod!"),
                                  QStringLiteral("Utför ÄNDRING av FÄLTET för SPRÅK-koden!"),
                                  QStringLiteral("Högsta VÄRDE för SPRÅK-koden:  ") + QString::number(LastLanguage)}),
                  KindWarning);
      // As the field chain holds a language digit it does not take: the
      // digit typed again before anything after it, "&OK" included.
      HoldAtLanguage();
      SuppressEvents = 0;
      TxtSkod->setFocus(Qt::OtherFocusReason);
      return;
    }
    EnableButton(CmdBort, kDeleteRed);
    EnableWhite(TxtKurs);
    SuppressEvents = 0;
    TxtKurs->setFocus(Qt::OtherFocusReason);
    return;
  }

  // A new SE record gets a complete default record and goes straight to "&OK". Any other new code
  // starts its chain at the rate field.
  if (code == QLatin1String("SE")) {
    // The default record of Sweden, to be confirmed as it stands.
    TxtKurs->setText(QStringLiteral(" 1.0000"));
    TxtVkod->setText(QStringLiteral("SEK"));
    TxtSkod->setText(QStringLiteral("0"));
    TxtEkod->setText(QStringLiteral("J"));
    TxtLand->setText(FixText(QStringLiteral("SVERIGE"), 20));
    TxtLkod->setText(QStringLiteral("SV"));
    TxtAkod->setText(QStringLiteral("2"));
    // The date label is refreshed to today for the default record.
    RefreshDateTime();
    LblDatum->setText(TodayYmd);
    ShowRoundingExamples();
    EnableButton(CmdKlar, colour::LightGreen);
    SuppressEvents = 0;
    CmdKlar->setFocus(Qt::OtherFocusReason);
    return;
  }
  EnableWhite(TxtKurs);
  SuppressEvents = 0;
  TxtKurs->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- the fields

void CurrencyWindow::CheckRateKeys() {
  qint16 intDigits = 2;
  SignMode signMode = 0;
  // A rate takes two integer digits and four decimals. Any refused input clears the whole field.
  if (CheckNumberField(TxtKurs, intDigits, 4, signMode) != 0) {
    SetFieldText(TxtKurs, QString());
    TxtKurs->setFocus(Qt::OtherFocusReason);
    return;
  }
  // A full field moves on by itself.
  if (TxtKurs->text().size() == TxtKurs->maxLength()) MoveOn(TxtVkod);
}

void CurrencyWindow::TxtKurs_LostFocus() {
  // Left empty, the field takes back PreviousText. A rate that is still zero keeps the focus, so
  // the field cannot be left without a non-zero rate.
  if (TxtKurs->text().isEmpty()) SetFieldText(TxtKurs, PreviousText);
  qint16 intDigits = 2;
  SignMode signMode = 0;
  FormatNumberInField(TxtKurs, intDigits, 4, signMode);
  if (NumericValue(TxtKurs->text()) == 0) {
    TxtKurs->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (TxtKurs->isEnabled()) SetBackColour(TxtKurs, colour::White);
}

void CurrencyWindow::CheckCurrencyCodeKeys() {
  if (FieldFullDroppingRefused(TxtVkod, TestLetters)) MoveOn(TxtSkod);
}

void CurrencyWindow::TxtVkod_LostFocus() {
  // TxtVkod has no default for a blank old text, so an empty field left empty stays blank and
  // keeps the focus.
  const QString value = TxtVkod->text().isEmpty() ? PreviousText : TxtVkod->text();
  SetFieldText(TxtVkod, Cp1252Upper(value));
  if (TxtVkod->text().trimmed().isEmpty()) {
    TxtVkod->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (TxtVkod->isEnabled()) SetBackColour(TxtVkod, colour::White);
}

void CurrencyWindow::CheckCurrencyLanguageKeys() {
  if (DigitsFieldFull(TxtSkod)) MoveOn(TxtEkod);
}

void CurrencyWindow::TxtSkod_LostFocus() {
  if (TxtSkod->text().isEmpty()) SetFieldText(TxtSkod, PreviousText);
  // The digit must be between 0 and LastLanguageText. The minimum is tested first, and the maximum
  // only when the minimum passed.
  ValidationResult r = TestNotBelowMinimum(TxtSkod->text(), QStringLiteral("0"), QStringLiteral("N"));
  if (r.result == 0) r = TestNotAboveMaximum(TxtSkod->text(), LastLanguageText, QStringLiteral("N"));
  if (r.result == 0) {
    if (TxtSkod->isEnabled()) SetBackColour(TxtSkod, colour::White);
    return;
  }
  HoldAtLanguage();
  (void)Show(r.notice);
  TxtSkod->setFocus(Qt::OtherFocusReason);
}

void CurrencyWindow::HoldAtLanguage() {
  {
    // The EU field or "&OK" may have the focus already: its loss is not the
    // user's.
    SuppressEventsHere suppressed;
    // The EU field and "&OK" are disabled, so nothing after the language field can be reached
    // until the digit passes.
    DisableField(TxtEkod);
    DisableButton(CmdKlar);
  }
  SetFieldText(TxtSkod, QString());
}

void CurrencyWindow::TxtEkod_LostFocus() {
  // An empty field takes back PreviousText, which is "J" by default. A value that fails the yes/no
  // check is cleared and keeps the focus.
  const QString value = TxtEkod->text().isEmpty() ? PreviousText : Cp1252Upper(TxtEkod->text());
  SetFieldText(TxtEkod, value);
  if (CheckYesNoField(TxtEkod) != 0) {
    SetFieldText(TxtEkod, QString());
    TxtEkod->setFocus(Qt::OtherFocusReason);
  }
}

void CurrencyWindow::CheckCountryNameKeys() {
  if (FieldFullDroppingRefused(TxtLand, TestLetters)) MoveOn(TxtLkod);
}

void CurrencyWindow::TxtLand_LostFocus() {
  QString value = TxtLand->text().isEmpty() ? PreviousText : TxtLand->text();
  (void)Show(PadAfterBlanks(value, qint16(TxtLand->maxLength())));
  SetFieldText(TxtLand, Cp1252Upper(value));
  if (TxtLand->isEnabled()) SetBackColour(TxtLand, colour::White);
}

void CurrencyWindow::CheckDecimalKeys() {
  if (DigitsFieldFull(TxtAkod)) MoveToOk();
}

void CurrencyWindow::TxtAkod_LostFocus() {
  if (TxtAkod->text().isEmpty()) SetFieldText(TxtAkod, PreviousText);
  ValidationResult r = TestNotBelowMinimum(TxtAkod->text(), QStringLiteral("0"), QStringLiteral("N"));
  // The decimals must be 0, 1 or 2. A valid value refreshes the examples.
  if (r.result == 0) r = TestNotAboveMaximum(TxtAkod->text(), QStringLiteral("2"), QStringLiteral("N"));
  if (r.result == 0) {
    if (TxtAkod->isEnabled()) SetBackColour(TxtAkod, colour::White);
    ShowRoundingExamples();
    return;
  }
  {
    // "&OK" is taken away under the suppression: Qt moves the focus on from
    // a button that is disabled, and that move is not the user's.
    SuppressEventsHere suppressed;
    DisableButton(CmdKlar);
  }
  (void)Show(r.notice);
  SetFieldText(TxtAkod, QString());
  TxtAkod->setFocus(Qt::OtherFocusReason);
}

void CurrencyWindow::ShowRoundingExamples() {
  // An empty or unparsable field gives 0 decimals.
  const qint16 decimals = qint16(NumericValue(TxtAkod->text()));
  for (int i = 0; i < 2; ++i) {
    LblVarde[i]->setText(kExamples[i]);
    QString rounded = kExamples[i];
    qint16 code = 0;
    (void)Show(RoundDecimal(kExamples[i], rounded, decimals, code));
    qint16 intDigits = 1;
    SignMode signMode = 0;
    // After rounding, each value is laid out with one integer digit and two decimals, and every
    // notice the formatting returns is shown.
    for (const Notice& n : FormatNumberField(rounded, intDigits, 2, signMode)) (void)Show(n);
    LblRunda[i]->setText(rounded);
  }
}

// ---------------------------------------------------------------- the buttons

bool CurrencyWindow::RefuseDelete() {
  const QString code = Code();
  // The base may have been changed beside this program (BRQV0101): VK00 is
  // read again, then the open record, which keeps its lock, once more, so
  // that the channel stands on it for a later "&OK".
  ReadOwnCountry();
  qint16 again = 1;
  ReadRecord(RecordKey(), kDataChannel, kLock, kQuiet, again);
  bool refused = false;
  // An empty own code, which means no VK00 was found, never blocks a delete. The supplier file is
  // checked before the customer file, and each only when its flag is 1.
  if (!OwnCountryCode.isEmpty() && code == OwnCountryCode) {
    ShowMessage(JoinParagraphs({QStringLiteral("Angiven VALUTA-kod '") + code +
                                    QStringLiteral("' är REGISTRERAD som EGEN gällande VALUTA-kod!"),
                                QStringLiteral("Önskat BORTTAG är EJ tillåtet!")}),
                KindWarning);
    refused = true;
  } else if (SupplierFileOpen == 1 && CheckSuppliersForCountry() == 0) {
    refused = true;
  } else if (CustomerFileOpen == 1 && CheckCustomersForCountry() == 0) {
    refused = true;
  }
  // A refusal switches "&TaBort" off under suppression and moves to "&OK" instead.
  if (!refused) return false;
  {
    SuppressEventsHere suppressed;
    DisableButton(CmdBort);
  }
  MoveToOk();
  return true;
}

void CurrencyWindow::DeleteKept() {
  {
    SuppressEventsHere suppressed;
    DisableButton(CmdBort);
  }
  // "&TaBort" is switched off and "&OK" enabled in its place.
  EnableButton(CmdKlar, colour::LightGreen);
}

qint16 CurrencyWindow::CheckReferenceFile(qint16 channel, const QString& partyWord) {
  const QString code = Code();
  const QString head = LinkPrefix + code;
  qint16 result = 1;
  // Status is preset to -1, so a status left over from an earlier call cannot be mistaken for this
  // read's.
  CallFrame.Status = -1;
  // The key read is the first one greater than the head followed by 18 blanks. For example, code
  // SE reads the first key after LinkPrefix + "SE" + 18 blanks.
  ReadNextRecord(head + QString(18, QLatin1Char(' ')), channel, kReadGreater, result);
  if (result > 0) {
    // No further record, or none: the country is not in use. Any other
    // failure leaves the question open, and the country stays.
    if (CallFrame.Status == 9 || CallFrame.Status == 4) return result;
    ShowMessage(JoinParagraphs({QStringLiteral("Vald LANDS-kod '") + code + QStringLiteral("' kan EJ kontrolleras för ") +
                                    partyWord + QStringLiteral("!"),
                                QStringLiteral("Önskat BORTTAG är EJ tillåtet!")}),
                KindWarning);
    return 0;
  }
  // The next key belongs to another code, so the country is not in use in this file.
  if (!CallFrame.Key.startsWith(head)) return 1;
  {
    SuppressEventsHere suppressed;
    DisableButton(CmdBort);
  }
  ShowMessage(JoinParagraphs({QStringLiteral("Vald LANDS-kod '") + code + QStringLiteral("' har ") + partyWord +
                                  QStringLiteral(" registrerade!"),
                              QStringLiteral("Önskat BORTTAG är EJ tillåtet!")}),
              KindWarning);
  return 0;
}

qint16 CurrencyWindow::CheckSuppliersForCountry() {
  return CheckReferenceFile(kSupplierChannel, QStringLiteral("LEVERANTÖRER"));
}

qint16 CurrencyWindow::CheckCustomersForCountry() {
  return CheckReferenceFile(kCustomerChannel, QStringLiteral("KUNDER"));
}

void CurrencyWindow::ReturnToList() {
  {
    // The entry row is cleared first: a field that keeps the focus when it
    // is left (no rate, no currency) must not hold it against the grid.
    SuppressEventsHere suppressed;
    ClearRegisterFields();
  }
  // The grid is reloaded and the own country read again, since VK00 may have been changed
  // meanwhile.
  LoadCurrencyGrid(RowsLoaded);
  ReadOwnCountry();
  GridBox->setEnabled(true);
  SuppressEvents = 0;
  GridBox->setFocus(Qt::OtherFocusReason);
}

void CurrencyWindow::CmdNytt_Click() {
  EnableWhite(TxtData);
  SuppressEvents = 0;
  TxtData->setFocus(Qt::OtherFocusReason);
}

void CurrencyWindow::CmdKurs_Click() {
  OpenUrl(kExchangeRatePage);
  // After the page is opened, focus goes to the rate field if it is open, else to the grid, else
  // to the help button.
  if (TxtKurs->isEnabled())
    TxtKurs->setFocus(Qt::OtherFocusReason);
  else if (GridBox->isEnabled())
    GridBox->setFocus(Qt::OtherFocusReason);
  else
    CmdHelp->setFocus(Qt::OtherFocusReason);
}

void CurrencyWindow::CmdProg_Click() {
  // Without any currency rows the base-currency program is not started.
  if (RowsLoaded == 0) {
    ShowMessage(QStringLiteral("För REGISTRERING av GRUNDVALUTA finns EJ några VALUTOR angivna!"), KindWarning);
    return;
  }
  qint16 result = 0;
  // The lock on the open record is released before the other program starts.
  if (!TxtData->text().trimmed().isEmpty()) UnlockRecord(RecordKey(), kDataChannel, result);
  TargetProgram = FixText(QStringLiteral("BRQV0101"), 8);
  TargetSystem = QStringLiteral("BRQ");
  CallProgram(result);  // a failed start has been reported
}

void CurrencyWindow::CmdExit_Click() {
  // Every channel is closed first. Unless the program was entered from one of the two top
  // programs, ExitCode "H" is set and StartNextProgram is called. Then ReturnProgram is started in
  // mode "S", and the program ends with that start's result.
  CloseAllChannels();
  if (!IsTopProgram(ReturnProgram)) {
    ExitCode = QStringLiteral("H");
    StartNextProgram();
  }
  StartMode = QStringLiteral("S");
  TargetProgram = FixText(ReturnProgram.trimmed(), 8);
  qint16 result = 1;
  StartLinkedProgram(result);
  EndProgram(result);
}

int RunCurrencyProgram(int argc, char** argv) {
  ProgramApplication app(argc, argv);
  CurrencyWindow window;
  // Load's result is not checked; the event loop runs whether the start-up went through or not.
  window.Load();
  return app.exec();
}

}  // namespace brq
