#include "programs/families/fixedtable/fixedtablewindow.h"

#include "platform/colours.h"
#include "platform/fonts.h"
#include "programs/families/fixedtable/fixedtablerewrite.h"
#include "sub/globals.h"
#include "sub/linkarea.h"
#include "sub/progload.h"
#include "sub/records.h"
#include "sub/states.h"
#include "sub/vbnum.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "template/recordedit.h"
#include "template/standardstartup.h"

namespace brq {

namespace {
constexpr qint16 kRegisterChannel = 2;
// Twips of the design: the rows of code and text, the buttons' column at the
// right edge (a button every 495 twips, the exit button level with the last
// row), the notes between the two.
constexpr int kFirstRowTop = 1485;
constexpr int kRowPitch = 270;
constexpr int kRowHeight = 285;
constexpr int kTextWidth = 3060;
constexpr int kButtonWidth = 1185;
constexpr int kButtonHeight = 375;
constexpr int kButtonPitch = 495;
constexpr int kPercentRowHeight = 600;  // BRQL0100: the percent line under the rows

int ShownRows(const FixedTableSettings& s) { return int(s.entries.size()) - (s.titleEntry ? 1 : 0); }
int RowsBottom(const FixedTableSettings& s) { return kFirstRowTop + (ShownRows(s) - 1) * kRowPitch + kRowHeight; }
// The file name, then the status line, under the rows (and the percent line).
int FileLabelTop(const FixedTableSettings& s) { return RowsBottom(s) + 90 + (s.percentField ? kPercentRowHeight : 0); }
int WindowHeight(const FixedTableSettings& s) { return FileLabelTop(s) + 240 + 60 + 285 + 90; }

QLabel* HelpLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height) {
  QLabel* label = MakeLabel(parent, name, text, left, top, width, height);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetForeColour(label, colour::Navy);
  return label;
}
}  // namespace

FixedTableWindow::FixedTableWindow(const FixedTableSettings& s)
    : MasterWindow(s.program, s.windowWidthTwips, WindowHeight(s)), settings_(s) {
  const int width = s.windowWidthTwips;
  RubText = MakeLabel(this, "RubText", s.title, 0, 0, width - 1400, 420);
  RubText->setFont(SystemFont(QStringLiteral("Calibri"), 14.25, true));
  SetBackColour(RubText, s.titleColour);
  SetForeColour(RubText, colour::White);
  BrqData = MakeLabel(this, "BrqData", s.tableCode, width - 1400, 0, 900, 420);
  BrqData->setFont(SystemFont(QStringLiteral("Arial"), 14.25, false));
  BrqData->setAlignment(Qt::AlignCenter);
  SetBackColour(BrqData, s.titleColour);
  SetForeColour(BrqData, 0xC0C0C0);
  PlaceHelpButton(width - 450, 45);

  // The note in the frame "Notera".
  Frame1 = new QFrame(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Place(Frame1, 45, 480, width - 90, 690);
  SetBackColour(Frame1, colour::PanelGrey);
  QLabel* caption = MakeLabel(Frame1, "Frame1Caption", QStringLiteral("Notera"), 90, 0);
  SetForeColour(caption, colour::DarkBlue);
  QLabel* note = MakeLabel(Frame1, "Label0", s.note, 90, 195, width - 270, 450);
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetForeColour(note, colour::DarkBlue);

  MakeLabel(this, "Label2", s.codeCaption, 45, kFirstRowTop - 270, s.codeWidthTwips + 1200, 240);
  MakeLabel(this, "Label11", kFixedTextCaption, 45 + s.codeWidthTwips + 1200, kFirstRowTop - 270, 1200, 240);

  const QFont rowFont = SystemFont(QStringLiteral("Courier New"), 12, true);
  const int first = s.titleEntry ? 1 : 0;
  for (int i = first; i < s.entries.size(); ++i) {
    const int top = kFirstRowTop + (i - first) * kRowPitch;
    QLabel* code = MakeBorderedBox(this, QStringLiteral("LblCode%1").arg(i), colour::LightYellow, 45, top,
                                   s.codeWidthTwips, kRowHeight, rowFont);
    code->setAlignment(Qt::AlignCenter);
    code->setText(s.entries.at(i).code);
    QLabel* text = MakeBorderedBox(this, QStringLiteral("LblNamn%1").arg(i), colour::White,
                                   45 + s.codeWidthTwips, top, kTextWidth, kRowHeight, rowFont);
    text->setText(s.entries.at(i).text);
    CodeLabels.append(code);
    LblNamn.append(text);
  }

  // The buttons at the right edge, the exit button level with the last row,
  // "&FSC" above it, "&OK" on top.
  const int buttonLeft = width - kButtonWidth - 90;
  const int rowsBottom = RowsBottom(s);
  const int exitTop = rowsBottom - kButtonHeight;
  const int progTop = exitTop - kButtonPitch;
  const int okTop = (s.partnerCaption.isEmpty() ? exitTop : progTop) - kButtonPitch;
  CmdKlar = MakeFramedButton(this, "CmdKlar", QStringLiteral("&OK"), buttonLeft, okTop, colour::Green, "RamKlar");
  if (!s.partnerCaption.isEmpty()) {
    CmdProg = MakeFramedButton(this, "CmdProg", s.partnerCaption, buttonLeft, progTop, colour::Navy, "RamProg");
    connect(CmdProg, &QPushButton::clicked, this, [this] { StartPartner(); });
    FixedPrompt(CmdProg, QStringLiteral("Tryck [FSC] för VÅRD av FSC-koderna!"));
  }
  MakeFramedButton(this, "CmdExit", s.exitCaption, buttonLeft, exitTop, 0x808000, "RamMeny", ButtonFont(), CmdExit);

  // Between the rows and the buttons: what the program does, then the OK
  // note beside "&OK".
  const int helpLeft = 45 + s.codeWidthTwips + kTextWidth + 150;
  const int helpWidth = buttonLeft - 150 - helpLeft;
  const int helpTop = kFirstRowTop - 270;  // level with the column headings
  HlpText1 = HelpLabel(this, "HlpText1", kFixedHelpText, helpLeft, helpTop, helpWidth, okTop - 90 - helpTop);
  QLabel* okNote = HelpLabel(this, s.percentField ? "HlpText3" : "HlpText2", s.okNote, helpLeft, okTop, helpWidth,
                             rowsBottom - okTop);
  (s.percentField ? HlpText3 : HlpText2) = okNote;

  if (s.percentField) {
    // The percent line under the rows, its note beside it.
    const int top = rowsBottom + 120;
    MakeLabel(this, "Label3", QStringLiteral("Semesterersättning:"), 45, top + 45, 1755, 240);
    TxtSats = MakeField(this, "TxtSats", 5, 1845, top, 900, false);
    TxtSats->setFont(rowFont);
    MakeLabel(this, "Label1", QStringLiteral("%"), 2790, top + 45, 240, 240);
    HlpText2 = HelpLabel(this, "HlpText2", kFixedPercentNote, helpLeft, top, width - 90 - helpLeft,
                         kPercentRowHeight - 120);
  }

  const int fileTop = FileLabelTop(s);
  LblXfile = MakeLabel(this, "LblXfile", QString(), 45, fileTop, 3165, 240);
  Place(Mb, 45, fileTop + 300, width - 90, 285);
  Place(Mf, 105, fileTop + 345, width - 210, 210);
  Mb->lower();
  Mf->raise();

  connect(CmdKlar, &QPushButton::clicked, this, [this] { CmdKlar_Click(); });
  connect(CmdExit, &QPushButton::clicked, this, [this] { CmdExit_Click(); });
  OnGotFocus(CmdKlar, [this] { CmdKlar_GotFocus(); });
  if (TxtSats) {
    ConnectValueField(
        this, TxtSats, &previousPercent_,
        [] { return QStringLiteral("Ange PROCENT eller [ENTER] för SEMESTER-ersättning!"); },
        [](QString value) { return FormattedNumber(std::move(value), 2, 2, 0); });
    OnChange(TxtSats, [this] { CheckPercentKeys(); });
    OnKeyPress(TxtSats, [this](qint16& k) {
      if (k != 13) return;
      k = 0;
      MoveToOk();
    });
  }
  if (s.partnerCaption.isEmpty() && !s.partnerProgram.isEmpty()) {
    OnGotFocus(CmdExit, [] { HintReturnButton(QStringLiteral("PEFC")); });
  } else {
    UseMenuExitPrompt(QStringLiteral("BRQ"));
    if (CmdProg) OnGotFocus(CmdExit, [this] { EnableButton(CmdProg, colour::ButtonBlue); });
  }
  SetCancelButton(CmdExit);
}

// The pair BRQV0700/BRQV0701 start each other through the link record.
void FixedTableWindow::StartPartner() {
  DisableButton(CmdKlar);
  DisableButton(CmdExit);
  if (CmdProg) DisableButton(CmdProg);
  TargetProgram = settings_.partnerProgram;
  TargetSystem = QStringLiteral("BRQ");
  CloseAllChannels();
  qint16 result = 1;
  StartLinkedProgram(result);
  EndProgram(result);
}

// The numeric value of the percent field is not 0 (an empty field counts
// as 0).
bool FixedTableWindow::PercentGiven() const { return !TxtSats || !Val(TxtSats->text()).isZero(); }

bool FixedTableWindow::Load() {
  StartupPlan plan;
  plan.resetFields = [this] {
    DisableButton(CmdKlar);
    if (TxtSats) DisableField(TxtSats);
    if (CmdProg) DisableButton(CmdProg);
    BrqData->setText(settings_.tableCode);
  };
  plan.steps.push_back(OpenRegisterFilesStep(LblXfile));
  plan.steps.push_back(ReadSignRecordStep());
  plan.steps.push_back(CheckRightsStep());
  plan.steps.push_back(HelpTextGreyStep({HlpText1, HlpText2, HlpText3}));
  if (TxtSats) {
    plan.steps.push_back({QStringLiteral("ReadPercent"), [this](qint16& result) {
                            result = 0;
                            qint16 found = 1;
                            ReadRecord(QStringLiteral("HLT5"), kRegisterChannel, kNoLock, kQuiet, found);
                            if (found != 0) return;
                            UnpackRegisterRecord();
                            SetFieldText(TxtSats, CurrentRegister.D1.str().right(5));
                          }});
  }
  plan.steps.push_back({QStringLiteral("ShowFixedTable"), [this](qint16& result) {
                          result = 0;
                          EnableButton(CmdKlar, colour::LightGreen);
                        }});
  // "&OK" takes the focus; its focus handler sends the user to the percent
  // field while that holds no rate.
  const bool started = RunWindowStartup(this, plan, CmdKlar);
  if (started && CmdKlar->isEnabled()) EnableButton(CmdKlar, colour::LightGreen);
  return started;
}

void FixedTableWindow::CmdKlar_GotFocus() {
  if (TxtSats) {
    EnableWhite(TxtSats);
    if (!PercentGiven()) {
      DisableButton(CmdKlar);
      TxtSats->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  HintConfirmRecord(QStringLiteral("UPPDATERA"), QStringLiteral("BRQ"));
  if (CmdProg) EnableButton(CmdProg, colour::ButtonBlue);
}

void FixedTableWindow::MoveToOk() {
  EnableButton(CmdKlar, colour::LightGreen);
  CmdKlar->setFocus(Qt::OtherFocusReason);
}

// Change of the percent field: refused, the field is emptied and keeps the
// focus; a rate that fills the field goes on to "&OK".
void FixedTableWindow::CheckPercentKeys() {
  qint16 intDigits = 2;
  SignMode signMode = 0;
  if (CheckNumberField(TxtSats, intDigits, 2, signMode) != 0) {
    SetFieldText(TxtSats, QString());
    TxtSats->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (TxtSats->text().size() == TxtSats->maxLength()) MoveToOk();
}

void FixedTableWindow::CmdKlar_Click() {
  if (done_ || !PercentGiven()) return;
  EnterBusyMode();
  DisableButton(CmdKlar);
  if (TxtSats) DisableField(TxtSats);
  if (CmdProg) DisableButton(CmdProg);
  done_ = true;
  QString percent;
  if (TxtSats) {
    // Written as the field shows it once left (formatting a formatted rate
    // changes nothing).
    qint16 intDigits = 2;
    SignMode signMode = 0;
    FormatNumberInField(TxtSats, intDigits, 2, signMode);
    percent = TxtSats->text().rightJustified(5, QLatin1Char(' '));
  }
  qint16 result = 1;
  RewriteFixedTable(settings_, kRegisterChannel, percent, result);
  FocusExitButton();
}

void FixedTableWindow::CmdExit_Click() {
  // BRQV0701 has no menu button of its own: it returns to BRQV0700.
  if (settings_.partnerCaption.isEmpty() && !settings_.partnerProgram.isEmpty()) StartPartner();
  CloseAllChannels();
  ExitCode = QStringLiteral("H");
  ReturnToMenu();
}

int RunFixedTableProgram(const QString& program, int argc, char** argv) {
  return RunFamilyProgram<FixedTableWindow>(&FindFixedTable, program, argc, argv);
}

}  // namespace brq
