/*
 * Builds the BRQU0100 window, connects its field, list and button handlers, runs the start-up plan
 * and drives the print run of the business register. The entry goes FROM code, TO code, printer
 * activation through PrintSet, then "&OK", which walks the register from FROM to TO and prints one
 * line per record through print_, starting a head block whenever the page is empty or full.
 * BusyMode is shared state: 0 while codes are entered, non-zero during a print, and "&AvBryt" and
 * DisableInputs act on it. TidVisa ticks once a second, counts IdleTicks down on LblWaits and
 * leaves the program past IdleLimit.
 */
#include "programs/families/print/printwindow.h"

#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/printers.h"
#include "platform/qcp1252.h"
#include "sub/progload.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "sub/spartblt.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "template/programapp.h"
#include "template/screenshot.h"

namespace brq {

namespace {

// Used as the page head title, the title given to EndPrintJob and the name shown when the printer
// list is prompted.
const QString kTitle = QStringLiteral("BARQVST-REGISTRET");
// The register file: opened first at start-up, its file name shown in LblXfile, and the channel
// the interval walk reads.
constexpr qint16 kRegisterChannel = 1;
constexpr qint16 kUserChannel = 2;  // the user register, after the data file

// A word-wrapped note placed top left, in an 8.25-point MS Sans Serif font and the given fore
// colour; used for the help notes and the frame's note.
QLabel* MakeNote(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
                 std::uint32_t fore) {
  QLabel* l = MakeLabel(parent, name, text, left, top, width, height,
                        SystemFont(QStringLiteral("MS Sans Serif"), 8.25, false));
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetForeColour(l, fore);
  // The whole note is shown: a note that needs more lines than its design
  // height grows downwards.
  l->resize(l->width(), qMax(l->height(), l->heightForWidth(l->width())));
  return l;
}

// Both code fields share left 4545 and size 705 by 315 and differ only in top; four characters
// match the padding to four in their lost-focus handlers.
QLineEdit* MakeCodeField(QWidget* parent, const char* name, int top) {
  auto* f = new QLineEdit(parent);
  f->setObjectName(QLatin1String(name));
  f->setMaxLength(4);
  f->setFont(FieldFont());
  Place(f, 4545, top, 705, 315);
  return f;
}

// Every blank of a code shown as ".".
QString Dotted(const QString& code) {
  // Example: "AB  " prints as "AB..", so trailing blanks of a code can be seen in the interval
  // line.
  QString s = code;
  s.replace(QLatin1Char(' '), QLatin1Char('.'));
  return s;
}

}  // namespace

// BuildWindow must run before SetControls, since the struct takes the control pointers as they are
// at that moment and they are still nullptr before the window is built.
PrintWindow::PrintWindow() : MasterWindow(QStringLiteral("BRQU0100"), 9690, 5295) {
  BuildWindow();
  print_.SetControls({CboPrnt, CmdBryt, CmdKlar, LblLine, LblPage});
  ConnectHandlers();
}

PrintWindow::~PrintWindow() = default;

// ------------------------------------------------------------------ layout

void PrintWindow::BuildWindow() {
  setFont(SystemFont(QStringLiteral("Courier New"), 8.25, false));
  RubText = MakeLabel(this, "RubText", QStringLiteral(" Utskriv BaRQvistRegistret!"), 0, 0, 9695, 420,
                      SystemFont(QStringLiteral("Calibri"), 14.25, false));
  RubText->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(RubText, colour::Purple);
  SetForeColour(RubText, colour::White);
  PlaceHelpButton(9405, 45);

  SetForeColour(MakeLabel(this, "Label11", QStringLiteral("Signatur:"), 45, 540, 825, 225), colour::DarkGrey);
  const QFont courier12 = SystemFont(QStringLiteral("Courier"), 12, true);
  LblSign = MakeBorderedBox(this, QStringLiteral("LblSign"), colour::PanelGrey, 855, 495, 720, 285, FieldFont());
  LblSign->setFont(courier12);
  LblSign->setAlignment(Qt::AlignCenter);
  LblNamn = MakeBorderedBox(this, QStringLiteral("LblNamn"), colour::PanelGrey, 1620, 495, 4605, 285, FieldFont());
  LblNamn->setFont(courier12);
  SetForeColour(MakeLabel(this, "Label3", QStringLiteral("Registerenhet:"), 8145, 540, 1275, 240), colour::DarkGrey);
  // Wide enough for one letter of the field font.
  LblReg = MakeBorderedBox(this, QStringLiteral("LblReg"), colour::PanelGrey, 9390, 495, 255, 285, FieldFont());
  LblReg->setFont(courier12);
  LblReg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // Lowered so the notes, fields and captions placed over it stay visible in front of it.
  QLabel* panel = MakeBorderedBox(this, QStringLiteral("Label8"), colour::PanelGrey, 45, 855, 9600, 1005, FieldFont());
  panel->lower();
  HlpText1 = MakeNote(this, "HlpText1",
                      QStringLiteral("Endast tryck på EnterTan- genten ger min och max- värden i avsedda fält."), 135,
                      945, 1950, 600, colour::Navy);
  QLabel* fromCaption = MakeLabel(this, "Label10", QStringLiteral("Fr.o.m kod:"), 3510, 1035, 990, 240);
  fromCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  TxtFom1 = MakeCodeField(this, "TxtFom1", 990);
  QLabel* toCaption = MakeLabel(this, "Label2", QStringLiteral("T.o.m kod:"), 3555, 1485, 945, 240);
  toCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  TxtTom1 = MakeCodeField(this, "TxtTom1", 1440);
  HlpText2 = MakeNote(this, "HlpText2",
                      QStringLiteral("Arkivera utskriften då den avser uppgifter som gäller för alla upp- lagda "
                                     "FöretagsIdentiteter."),
                      7290, 945, 2310, 645, colour::Navy);

  CboPrnt = MakeTypedList(this, "CboPrnt", SystemFont(QStringLiteral("MS Sans Serif"), 9.75, true));
  Place(CboPrnt, 45, 1935, 6600, 360);
  HlpText3 = MakeNote(this, "HlpText3",
                      QStringLiteral("Välj skrivare med hänsyn till pappersformat stående A4 blankett."), 45, 2340,
                      6600, 240, colour::Navy);

  auto* frame1 = new QFrame(this);
  frame1->setObjectName(QStringLiteral("Frame1"));
  frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Place(frame1, 6705, 1935, 1600, 2460);
  SetBackColour(frame1, colour::PanelGrey);
  SetForeColour(MakeLabel(frame1, "Frame1Caption", QStringLiteral("Notera"), 90, 0, 700, 225), colour::NoteGrey);
  MakeNote(frame1, "Label6", QStringLiteral("Startad utskrift kan avbrytas om så önskas!"), 90, 300, 1420, 900,
           colour::Black);

  CmdKlar = MakeFramedButton(this, "CmdKlar", QStringLiteral("&OK"), 8415, 1980, colour::Green, "Label5",
                             SystemFont(QStringLiteral("Calibri"), 9.75, true));
  CmdBryt = MakeFramedButton(this, "CmdBryt", QStringLiteral("&AvBryt"), 8415, 3465, colour::Red, "Label1");
  // The master window's exit button keeps its own caption and is framed and placed like the other
  // two buttons.
  MakeFramedButton(this, "CmdExit", CmdExit->text(), 8415, 3960, colour::Teal, "Label46", ButtonFont(), CmdExit);

  QLabel* note16 = MakeLabel(this, "Label16",
                             QStringLiteral("Detta program gör kontroll av vissa berörda fält och gör automatiskt "
                                            "nödvändiga justeringar av varje post!"),
                             45, 3375, 4785, 465);
  note16->setWordWrap(true);
  SetForeColour(note16, colour::NoteGrey);
  SetForeColour(MakeLabel(this, "Label4", QStringLiteral("Via F01 programmet kan borttag av TabellKoder utföras!"), 45,
                          3870, 5145, 240),
                colour::NoteGrey);
  LblXfile = MakeBorderedBox(this, QStringLiteral("LblXfile"), colour::PanelGrey, 45, 4140, 3165, 240,
                             FieldFont(), colour::NoteGrey);
  LblXfile->setFont(LabelFont());

  QLabel* panel14 = MakeBorderedBox(this, QStringLiteral("Label14"), colour::PanelGrey, 45, 4455, 9600, 510,
                                    FieldFont());
  panel14->lower();
  SetForeColour(MakeLabel(this, "Label9", QStringLiteral("Bearbetas:"), 135, 4620, 915, 240), colour::DarkGrey);
  LblVisas = MakeBorderedBox(this, QStringLiteral("LblVisas"), colour::White, 1110, 4575, 645, 285, FieldFont());
  LblVisas->setFont(courier12);
  LblVisas->setFrameStyle(QFrame::NoFrame);

  Place(Mb, 45, 4995, 7570, 285);
  Place(Mf, 105, 5030, 7450, 215);
  Mb->lower();
  Mf->raise();
  LblPage = MakeBorderedBox(this, QStringLiteral("LblPage"), colour::PanelGrey, 7605, 4995, 675, 285,
                            FieldFont(), colour::DarkGrey);
  LblLine = MakeBorderedBox(this, QStringLiteral("LblLine"), colour::PanelGrey, 8260, 4995, 375, 285,
                            FieldFont(), colour::DarkGrey);
  LblAntal = MakeBorderedBox(this, QStringLiteral("LblAntal"), colour::PanelGrey, 8620, 4995, 510, 285,
                             FieldFont(), colour::DarkGrey);
  LblWaits = MakeBorderedBox(this, QStringLiteral("LblWaits"), colour::PanelGrey, 9125, 4995, 525, 285,
                             FieldFont(), colour::NoteGrey);
  // The four counters at the bottom share a bold 12-point Courier font and are right-aligned.
  for (QLabel* l : {LblPage, LblLine, LblAntal, LblWaits}) {
    l->setFont(courier12);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }

  // The timer's interval is set to 1000 ms in InitPrintScreen, the reset step of the start-up
  // plan.
  TidVisa = new ProgramTimer(this, [this] { TidVisa_Timer(); });
  TidVisa->setObjectName(QStringLiteral("TidVisa"));

  // Tab order FROM, TO, printer list, OK, AvBryt, exit, help; every label is then kept out of
  // focus.
  const QList<QWidget*> order{TxtFom1, TxtTom1, CboPrnt, CmdKlar, CmdBryt, CmdExit, CmdHelp};
  for (int i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
  for (QLabel* l : findChildren<QLabel*>()) l->setFocusPolicy(Qt::NoFocus);
  SetCancelButton(CmdExit);
}

// ---------------------------------------------------------------- handlers

void PrintWindow::ConnectHandlers() {
  // Coming back to FROM restarts the entry: DisableInputs leaves FROM itself enabled while
  // BusyMode is 0, and ClearCodeRange empties both codes and resets the idle count.
  OnGotFocus(TxtFom1, [this] {
    HintIntervalFrom(QStringLiteral("KOD"));
    DisableInputs();
    ClearCodeRange();
    SetBackColour(TxtFom1, colour::Yellow);
  });
  OnChange(TxtFom1, [this] { ValidateFromCode(); });
  // Enter (13) is swallowed by setting k to 0 and moves on to TO even with FROM short or empty;
  // the lost-focus padding then completes it.
  OnKeyPress(TxtFom1, [this](qint16& k) {
    if (k != 13) return;
    k = 0;
    EnableToCode();
  });
  OnLostFocus(TxtFom1, [this] {
    // The blank pad is applied before upper-casing, and a blank is unchanged by it.
    QString text = TxtFom1->text();
    (void)PadWithLeader(text, QStringLiteral(" "), 4, 4);
    SetFieldText(TxtFom1, Cp1252Upper(text));
    if (TxtFom1->isEnabled()) SetBackColour(TxtFom1, colour::White);
  });

  OnGotFocus(TxtTom1, [this] {
    HintIntervalTo(QStringLiteral("KOD"));
    SetFieldText(TxtTom1, QString());
    SetBackColour(TxtTom1, colour::Yellow);
  });
  OnChange(TxtTom1, [this] { ValidateToCode(); });
  OnKeyPress(TxtTom1, [this](qint16& k) {
    if (k != 13) return;
    k = 0;
    CheckPrinterAndEnableOk();
  });
  OnLostFocus(TxtTom1, [this] {
    // Here upper-casing comes before padding, so the "ö" pad stays lower case and is not turned
    // into "Ö".
    QString text = Cp1252Upper(TxtTom1->text());
    (void)PadWithLeader(text, QStringLiteral("ö"), 4, 4);
    SetFieldText(TxtTom1, text);
    // When the order check gives 1 the pair is refused: OK is disabled, TO emptied and focused
    // again, and its white colour is not restored.
    if (CheckIntervalOrder(TxtFom1->text(), TxtTom1->text()) == 1) {
      DisableButton(CmdKlar);
      SetFieldText(TxtTom1, QString());
      TxtTom1->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (TxtTom1->isEnabled()) SetBackColour(TxtTom1, colour::White);
  });

  OnGotFocus(CboPrnt, [this] { print_.PromptPrinterChoice(kTitle); });
  OnChange(CboPrnt, [this] { print_.RejectTypedPrinter(); });
  OnKeyPress(CboPrnt, [this](qint16& k) {
    // A key already consumed (k 0) does nothing; any other key with text in the list tries to
    // activate the printer.
    if (k == 0) return;
    if (!CboPrnt->currentText().isEmpty()) CheckPrinterAndEnableOk();
  });
  WhiteWhenLeft(CboPrnt);

  OnGotFocus(CmdKlar, [this] {
    // The idle clock, stopped by DisableInputs, runs again while OK waits to be pressed.
    TidVisa->start();
    HintStartPrint(QStringLiteral("OK"));
  });
  connect(CmdKlar, &QPushButton::clicked, this, [this] { CmdKlar_Click(); });

  OnGotFocus(CmdBryt, [this] {
    // BusyMode picks the function the hint names: 0 names the entry (INITIERING), anything else
    // the running print (UTSKRIFT); the idle clock stops while AvBryt has focus.
    HintAbortFunction(BusyMode == 0 ? QStringLiteral("INITIERING") : QStringLiteral("UTSKRIFT"));
    TidVisa->stop();
  });
  connect(CmdBryt, &QPushButton::clicked, this, [this] { CmdBryt_Click(); });

  OnGotFocus(CmdExit, [this] {
    // Leaving for the exit button re-enables FROM and restarts the idle clock.
    EnableWhite(TxtFom1);
    TidVisa->start();
    HintExitButton();
  });
}

// ---------------------------------------------------------------- start-up

bool PrintWindow::Load() {
  // RunStartup runs the steps in the order pushed, each reporting through its result; resetFields
  // clears the screen and finish runs once the steps have passed.
  StartupPlan plan;
  plan.resetFields = [this] { InitPrintScreen(); };
  plan.steps.push_back(SetExitButtonCaptionStep());
  plan.steps.push_back({QStringLiteral("OpenBusinessRegisterFile"),
                        [](qint16& r) { OpenBusinessRegisterFile(kRegisterChannel, r); }});
  // The program rewrites records: the user's rights are checked after its own file is open.
  plan.steps.push_back({QStringLiteral("OpenSignFile"), [](qint16& r) { OpenSignFile(kUserChannel, r); }});
  plan.steps.push_back({QStringLiteral("ReadSignRecord"), [](qint16& r) { ReadSignRecord(kUserChannel, r); }});
  plan.steps.push_back(
      {QStringLiteral("CheckProgramRights"), [](qint16& r) { CheckProgramRights(QStringLiteral("A"), r); }});
  // A help flag of "N" greys the three notes; the labels then show the data drive's letter, the
  // register channel's file name and the signed-in user.
  plan.steps.push_back({QStringLiteral("ShowStartData"), [this](qint16&) {
                          if (HelpTextFlag == QLatin1String("N"))
                            for (QLabel* l : {HlpText1, HlpText2, HlpText3}) l->setEnabled(false);
                          LblReg->setText(DataDrive.left(1));
                          LblXfile->setText(ChannelTable[kRegisterChannel].FileName);
                          LblSign->setText(UserSign);
                          LblNamn->setText(UserName);
                        }});
  plan.steps.push_back({QStringLiteral("ReadPrinterChoices"), [this](qint16& r) { print_.ReadPrinterChoices(r); }});
  plan.steps.push_back({QStringLiteral("FillPrinterList"), [this](qint16& r) { print_.FillPrinterList(r); }});
  // The file folder is set only when RealPath finds the folder; printer choice 1 is preselected
  // either way.
  plan.steps.push_back({QStringLiteral("SelectPrinterChoice"), [this](qint16&) {
                          // A PDF printer writes its files to the user's own system drive.
                          if (auto folder = RealPath(SystemDrive + QStringLiteral("\\WINVENK\\UTSKRIFT")))
                            ThePrinterCatalogue().SetFileFolder(*folder);
                          print_.SelectPrinterChoice(1);
                        }});
  plan.finish = [this] {
    EnableWhite(TxtFom1);
    SuppressEvents = 0;
    TxtFom1->setFocus(Qt::OtherFocusReason);
  };
  const bool started = RunStartup(plan);
  // A screenshot is only considered after a successful start.
  if (started) SaveScreenshotWhenAsked(this);
  return started;
}

// BusyMode is set to 1 just for DisableInputs, so FROM is disabled too, and put back to 0 so the
// entry can begin.
void PrintWindow::InitPrintScreen() {
  TidVisa->setInterval(1000);
  BusyMode = 1;
  DisableInputs();
  BusyMode = 0;
  DisableButton(CmdBryt);
}

// The open job is ended, and its pages sent, before the channels close; exit code "H" is set
// before the next program is started.
void PrintWindow::CmdExit_Click() {
  DisableInputs();
  print_.EndOpenJob();
  CloseAllChannels();
  ExitCode = QStringLiteral("H");
  StartNextProgram();
}

// FROM is disabled only in BusyMode 1; the list, OK and TO are always disabled and the idle clock
// always stopped.
void PrintWindow::DisableInputs() {
  if (BusyMode == 1) {
    TxtFom1->setEnabled(false);
    SetBackColour(TxtFom1, InactiveFieldColour);
  }
  CboPrnt->setEnabled(false);
  SetBackColour(CboPrnt, colour::NoteGrey);
  DisableButton(CmdKlar);
  TxtTom1->setEnabled(false);
  SetBackColour(TxtTom1, InactiveFieldColour);
  TidVisa->stop();
}

// The idle count restarts here, so the idle limit is counted from the last return to FROM.
void PrintWindow::ClearCodeRange() {
  TidVisa->start();
  SetFieldText(TxtFom1, QString());
  SetFieldText(TxtTom1, QString());
  IdleTicks = 0;
}

void PrintWindow::ValidateFromCode() {
  // When the check passes, the entry moves on to TO by itself, as Enter would.
  if (FieldFullDroppingRefused(TxtFom1, TestLettersDigits)) EnableToCode();
}

void PrintWindow::EnableToCode() {
  EnableWhite(TxtTom1);
  TxtTom1->setFocus(Qt::OtherFocusReason);
}

void PrintWindow::ValidateToCode() {
  if (FieldFullDroppingRefused(TxtTom1, TestLettersDigits)) CheckPrinterAndEnableOk();
}

// Result 1 from activation keeps OK disabled and sends the user back to the printer list; 0
// enables OK in light green and focuses it.
void PrintWindow::CheckPrinterAndEnableOk() {
  qint16 result = 0;
  print_.ActivateChosenPrinter(result);
  if (result == 1) {
    CboPrnt->setFocus(Qt::OtherFocusReason);
    return;
  }
  CmdKlar->setEnabled(true);
  SetBackColour(CmdKlar, colour::LightGreen);
  CmdKlar->setFocus(Qt::OtherFocusReason);
}

// During a print only the cancel question is asked and its result is not used here; outside a
// print AvBryt leaves busy mode and restarts the entry at FROM.
void PrintWindow::CmdBryt_Click() {
  if (BusyMode != 0) {
    qint16 result = 0;
    print_.AskCancelPrint(result);
    return;
  }
  LeaveBusyMode();
  EnableWhite(TxtFom1);
  TxtFom1->setFocus(Qt::OtherFocusReason);
}

// Ticks are ignored while the timer is stopped or TickMayRun refuses. With a limit of 240,
// LblWaits counts 240 down to 0 as IdleTicks goes 0 to 240; the next tick finds 241 > 240 and
// exits.
void PrintWindow::TidVisa_Timer() {
  if (!TidVisa->isActive() || !TickMayRun()) return;
  if (IdleTicks > IdleLimit) {
    CmdExit_Click();
    return;
  }
  LblWaits->setText(QString::number(IdleLimit - IdleTicks));
  ++IdleTicks;
  YieldToUi();
}

// ---------------------------------------------------------------- print run

void PrintWindow::CmdKlar_Click() {
  // Guards a second run: a click while OK is disabled or a print is already busy does nothing.
  if (!CmdKlar->isEnabled() || BusyMode != 0) return;
  EnterBusyMode();
  DisableInputs();
  // RecordCount restarts at 0 for each run and is passed by reference so each record read raises
  // it.
  RecordCount = 0;
  PrintRegisterRange(RecordCount);
  FocusExitButton();
}

// The walk starts at the FROM key itself (fromKey) on the register channel; TO is converted to
// cp1252 for the comparison that ends the walk.
PrintWindow::IntervalWalk PrintWindow::BeginIntervalWalk(const QString& from, const QString& to) {
  IntervalWalk walk;
  walk.channel = kRegisterChannel;
  walk.key = from;
  walk.fromKey = true;
  walk.to = ToCp1252(to);
  return walk;
}

// Each record read shows its key, raises and shows the count and prints its line; a non-zero line
// result stops the walk. EndRegisterWalk and EndPrintJob run even when no record was found, and
// EndPrintJob gets the last result of the run.
void PrintWindow::PrintRegisterRange(qint32& count) {
  LblAntal->clear();
  LblVisas->clear();
  // The running number's overflow notice is reset for each run.
  countOverflowShown_ = false;
  IntervalWalk walk = BeginIntervalWalk(TxtFom1->text(), TxtTom1->text());
  qint16 result = 0;
  while (NextRegisterWalkRecord(walk, result)) {
    foundKey_ = walk.key;
    LblVisas->setText(foundKey_);
    ++count;
    LblAntal->setText(QString::number(count));
    PrintRegisterLine(result);
    if (result != 0) break;
  }
  // A run stopped between the locked read and the write leaves no lock behind.
  EndRegisterWalk(walk);
  print_.EndPrintJob(kTitle, result);
}

// The calls are chained with &&, so the first failing call, or a null device, skips the rest and
// is reported once as RADDATA.
void PrintWindow::PrintHeadBlock(qint16& result) {
  print_.PrintPageHead(kTitle, result);
  if (result == 1) return;
  PrintDevice* d = print_.Device();
  const bool interval = d && d->SetBold(false) && d->PrintAt(5, QStringLiteral("Intervall: "), false) &&
                        d->SetBold(true) &&
                        d->Print(Dotted(TxtFom1->text()) + QLatin1Char('-') + Dotted(TxtTom1->text()), false) &&
                        d->SetBold(false) && d->PrintAt(37, QStringLiteral("(D1 och D2 samt D3=DataFält)"), false) &&
                        d->PrintAt(74, QStringLiteral("(K1 och K2=DataKoder)"), true);
  if (!interval) {
    print_.ReportPrintError(QStringLiteral("RADDATA"), result);
    return;
  }
  print_.PrintSpacerLine(QStringLiteral("F"), result);
  if (result == 1) return;
  // The device needs no null test here: the interval chain above already required it.
  const bool heads = d->SetBold(false) && d->PrintAt(10, QStringLiteral("Kod"), false) &&
                     d->PrintAt(22, QStringLiteral(" D1"), false) && d->PrintAt(28, QStringLiteral("D2"), false) &&
                     d->PrintAt(33, QStringLiteral("D3"), false) && d->PrintAt(38, QStringLiteral("Text"), false) &&
                     d->PrintAt(62, QStringLiteral("K1 K2"), false) &&
                     d->PrintAt(73, QStringLiteral("Datum  Signatur"), false) &&
                     d->PrintAt(92, QStringLiteral("Ant"), true);
  if (!heads) {
    print_.ReportPrintError(QStringLiteral("RADDATA"), result);
    return;
  }
  print_.PrintSpacerLine(QStringLiteral("T"), result);
}

// The code group is the key's first two characters. A page with no counted lines gets a head block
// first; then a group change on a begun page costs one line for a spacer, and the record one more.
// Whenever the position read after counting lies past PageLimit (say 15900 against 15850 in
// portrait), a new head block is printed and the loop counts again on the new page.
void PrintWindow::PrintRegisterLine(qint16& result) {
  result = 0;
  PrintSet& p = print_;
  const QString group = foundKey_.left(2);
  if (p.LineOnPage <= 0) {
    PrintHeadBlock(result);
    if (result == 1) return;
  }
  for (;;) {
    if (p.LineOnPage > 0 && group != p.PreviousGroup) {
      p.CountLines(1, result);
      if (result == 1) return;
      if (p.CurrentPosition > p.PageLimit) {
        PrintHeadBlock(result);
        if (result == 1) return;
        continue;
      }
      p.PrintSpacerLine(QStringLiteral("T"), result);
      if (result == 1) return;
    }
    p.PreviousGroup = group;
    p.CountLines(1, result);
    if (result == 1) return;
    if (p.CurrentPosition > p.PageLimit) {
      PrintHeadBlock(result);
      if (result == 1) return;
      continue;
    }
    break;
  }
  // The running number is built from the record count; countOverflowShown_ keeps its overflow
  // notice to one per run.
  const QString number = RunningNumber(RecordCount, countOverflowShown_);
  const RegisterRecord& r = CurrentRegister;
  PrintDevice* d = p.Device();
  // The count column is printed unbold and bold is switched on again afterwards, so the next
  // line's fields keep that bold state unless a head block or spacer changes it.
  const bool printed = d && d->PrintAt(10, r.Kod.str(), false) && d->PrintAt(20, r.D1.str(), false) &&
                       d->PrintAt(27, r.D2.str(), false) && d->PrintAt(33, r.D3.str(), false) &&
                       d->PrintAt(38, r.Text.str(), false) && d->PrintAt(63, r.K1.str(), false) &&
                       d->PrintAt(65, r.K2.str(), false) && d->PrintAt(73, r.Datum.str(), false) &&
                       d->PrintAt(84, r.Signatur.str(), false) && d->SetBold(false) &&
                       d->PrintAt(92, number, true) && d->SetBold(true);
  // Any failed call, including a null device, is reported as RADDATA, and ReportPrintError sets
  // the result that stops the walk.
  if (!printed) p.ReportPrintError(QStringLiteral("RADDATA"), result);
}

// ---------------------------------------------------------------- main

int RunPrintProgram(int argc, char** argv) {
  // The window lives on the stack for the whole event loop.
  ProgramApplication app(argc, argv);
  PrintWindow window;
  window.Load();
  return app.exec();
}

}  // namespace brq
