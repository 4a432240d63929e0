#include "programs/families/fixedtable/fixedtablewindow.h"

#include "platform/colours.h"
#include "platform/fonts.h"
#include "programs/families/fixedtable/fixedtablerewrite.h"
#include "sub/globals.h"
#include "sub/linkarea.h"
#include "sub/progload.h"
#include "sub/records.h"
#include "sub/states.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "template/standardstartup.h"

namespace brq {

namespace {
constexpr qint16 kRegisterChannel = 2;
constexpr int kFirstRowTop = 1485;
constexpr int kRowPitch = 270;

int ShownRows(const FixedTableSettings& s) { return int(s.entries.size()) - (s.titleEntry ? 1 : 0); }
}  // namespace

FixedTableWindow::FixedTableWindow(const FixedTableSettings& s)
    : MasterWindow(s.program, s.windowWidthTwips, kFirstRowTop + ShownRows(s) * kRowPitch + 1800), settings_(s) {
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

  QLabel* note = MakeLabel(this, "Frame1", s.note, 45, 480, width - 90, 600);
  note->setWordWrap(true);
  SetBackColour(note, colour::PanelGrey);
  SetForeColour(note, 0x400000);
  MakeLabel(this, "Label2", s.codeCaption, 45, kFirstRowTop - 300, s.codeWidthTwips + 600, 270);
  MakeLabel(this, "Label11", kFixedTextCaption, 90 + s.codeWidthTwips, kFirstRowTop - 300, 1200, 270);

  const QFont rowFont = SystemFont(QStringLiteral("Courier New"), 12, true);
  const int first = s.titleEntry ? 1 : 0;
  for (int i = first; i < s.entries.size(); ++i) {
    const int top = kFirstRowTop + (i - first) * kRowPitch;
    QLabel* code = MakeBorderedBox(this, QStringLiteral("LblCode%1").arg(i), 0xC0FFFF, 45, top, s.codeWidthTwips,
                                   285, rowFont);
    code->setAlignment(Qt::AlignCenter);
    code->setText(s.entries.at(i).code);
    QLabel* text = MakeBorderedBox(this, QStringLiteral("LblNamn%1").arg(i), colour::White,
                                   45 + s.codeWidthTwips, top, 3060, 285, rowFont);
    text->setText(s.entries.at(i).text);
    CodeLabels.append(code);
    LblNamn.append(text);
  }

  const int rightCol = width - 1320;
  const int helpLeft = 3300 + s.codeWidthTwips;
  HlpText1 = MakeLabel(this, "HlpText1", kFixedHelpText, helpLeft, kFirstRowTop, rightCol - helpLeft - 60, 900);
  HlpText1->setWordWrap(true);
  SetForeColour(HlpText1, 0x800000);
  HlpText2 = MakeLabel(this, "HlpText2", s.okNote, helpLeft, kFirstRowTop + 1000, rightCol - helpLeft - 60, 900);
  HlpText2->setWordWrap(true);
  SetForeColour(HlpText2, 0x800000);

  const int bottom = kFirstRowTop + ShownRows(s) * kRowPitch;
  if (s.percentField) {
    MakeLabel(this, "Label3", QStringLiteral("Semesterersättning:"), 45, bottom + 120);
    TxtSats = MakeField(this, "TxtSats", 5, 1900, bottom + 90, 900, false);
    MakeLabel(this, "Label1", QStringLiteral("%"), 2850, bottom + 120);
  }
  CmdKlar = MakeFramedButton(this, "CmdKlar", QStringLiteral("&OK"), rightCol, bottom - 900, 0x008000, "RamKlar");
  if (!s.partnerCaption.isEmpty()) {
    CmdProg = MakeFramedButton(this, "CmdProg", s.partnerCaption, rightCol, bottom - 600, 0x800000, "RamProg");
    connect(CmdProg, &QPushButton::clicked, this, [this] { StartPartner(); });
    FixedPrompt(CmdProg, QStringLiteral("Tryck [FSC] för VÅRD av FSC-koderna!"));
  }
  MakeFramedButton(this, "CmdExit", s.exitCaption, rightCol, bottom - 300, 0x808000, "RamMeny", ButtonFont(),
                   CmdExit);
  LblXfile = MakeLabel(this, "LblXfile", QString(), 45, bottom + 500, 3165, 240);
  Place(Mb, 45, bottom + 800, width - 90, 285);
  Place(Mf, 105, bottom + 845, width - 210, 210);
  Mb->lower();
  Mf->raise();

  connect(CmdKlar, &QPushButton::clicked, this, [this] { CmdKlar_Click(); });
  connect(CmdExit, &QPushButton::clicked, this, [this] { CmdExit_Click(); });
  OnGotFocus(CmdKlar, [this] { CmdKlar_GotFocus(); });
  if (TxtSats) {
    OnChange(TxtSats, [this] {
      if (PercentGiven()) EnableButton(CmdKlar, colour::LightGreen);
      else DisableButton(CmdKlar);
    });
  }
  if (s.partnerCaption.isEmpty() && !s.partnerProgram.isEmpty())
    OnGotFocus(CmdExit, [] { HintReturnButton(QStringLiteral("PEFC")); });
  else
    UseMenuExitPrompt(QStringLiteral("BRQ"));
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

bool FixedTableWindow::PercentGiven() const {
  if (!TxtSats) return true;
  bool ok = false;
  const double v = TxtSats->text().trimmed().toDouble(&ok);
  return ok && v > 0 && v < 100;
}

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
  plan.steps.push_back(HelpTextFlagStep(HlpText1));
  plan.steps.push_back(HelpTextFlagStep(HlpText2));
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
  const bool started = RunWindowStartup(this, plan, TxtSats ? static_cast<QWidget*>(TxtSats) : CmdKlar);
  if (started) {
    if (PercentGiven()) EnableButton(CmdKlar, colour::LightGreen);
    if (TxtSats) EnableWhite(TxtSats);
    if (CmdProg) EnableButton(CmdProg, 0xEBEDCD);
  }
  return started;
}

void FixedTableWindow::CmdKlar_GotFocus() {
  if (TxtSats && !PercentGiven()) {
    DisableButton(CmdKlar);
    TxtSats->setFocus(Qt::OtherFocusReason);
    return;
  }
  HintConfirmRecord(QStringLiteral("UPPDATERA"), QStringLiteral("BRQ"));
}

void FixedTableWindow::CmdKlar_Click() {
  if (done_ || !PercentGiven()) return;
  EnterBusyMode();
  DisableButton(CmdKlar);
  if (TxtSats) DisableField(TxtSats);
  if (CmdProg) DisableButton(CmdProg);
  done_ = true;
  qint16 result = 1;
  const QString percent = TxtSats ? TxtSats->text().trimmed().rightJustified(5, QLatin1Char(' ')) : QString();
  RewriteFixedTable(settings_, kRegisterChannel, percent, result);
  FocusExitButton();
  if (CmdProg) EnableButton(CmdProg, 0xEBEDCD);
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
