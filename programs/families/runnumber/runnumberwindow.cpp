/*
 * Builds and runs the window that keeps transaction texts and run numbers for each system prefix,
 * on top of the shared record edit cycle. Control moves from the prefix box to the code list or
 * code field, and then to one value field. Enter on a prefix sets ChosenPrefix and enables the
 * list; focusing the list refills it from that prefix's records. A one-character code opens the
 * record: code 0 goes to the run-number field, every other code to the text field. RecordKey,
 * LoadCodeList and the run-number text all read ChosenPrefix, so it must be set before any code
 * step.
 */
#include "programs/families/runnumber/runnumberwindow.h"

#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/qcp1252.h"
#include "sub/brq_data.h"
#include "sub/notice.h"
#include "sub/prefixen.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "sub/spartblt.h"
#include "sub/states.h"
#include "sub/validators.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "template/standardstartup.h"

namespace brq {

namespace {

// Caps how many option codes follow the module codes in the prefix list.
constexpr int kOfferedOptions = 3;  // options offered from the second list

// With editTimeout false, an opened record stays locked until the user ends the edit. Records use
// the data channel, which is also the channel CancelToKeyStep unlocks on.
EditCycleSettings RunNumberCycle() {
  EditCycleSettings cycle;
  cycle.editTimeout = false;
  cycle.system = QStringLiteral("BRQ");
  cycle.deleteWord = QStringLiteral("BARQVIST");
  cycle.channel = kDataChannel;
  return cycle;
}

// Lists start disabled; the focus handlers enable them one step at a time, so the code list cannot
// be reached before a prefix is chosen.
QComboBox* MakeList(QWidget* parent, const char* name, int left, int top, int width) {
  QComboBox* box = MakeTypedList(parent, name, FieldFont());
  Place(box, left, top, width, 360);
  DisableField(box);
  return box;
}

// Code "0" is the run-number record; every other code is a transaction text.
bool IsCode0(const QString& code) { return code == QLatin1String("0"); }

}  // namespace

RunNumberWindow::RunNumberWindow(const RunNumberSettings& settings)
    : RecordEditWindow(settings.program, settings.widthTwips, settings.heightTwips, RunNumberCycle()),
      settings_(settings) {
  // BuildWindow must come first, because ConnectHandlers attaches to the controls it creates.
  BuildWindow();
  ConnectHandlers();
}

// ------------------------------------------------------------------ layout

void RunNumberWindow::PlaceLine(const char* name, int left, int top, int width, int height) {
  QLabel* line = MakeBox(this, name, colour::NoteGrey, left, top, width, height);
  // A rule is one pixel thick whatever the screen.
  if (width <= 15) line->resize(1, line->height());
  if (height <= 15) line->resize(line->width(), 1);
}

void RunNumberWindow::BuildWindow() {
  const RunNumberSettings& s = settings_;

  RubText = MakeLabel(this, "RubText", s.title, 0, 0, 7355, 420);
  RubText->setFont(SystemFont(QStringLiteral("Calibri"), 14.25, true));
  RubText->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(RubText, colour::Red);
  SetForeColour(RubText, colour::White);

  // Sits over the right end of the title bar (6210 to 7005 of 0 to 7355). CboPfix_KeyPress writes
  // the chosen prefix here, and CboPfix_GotFocus clears it.
  BrqData = MakeLabel(this, "BrqData", QString(), 6210, 0, 795, 420);
  BrqData->setFont(SystemFont(QStringLiteral("Arial"), 14.25, true));
  BrqData->setAlignment(Qt::AlignCenter);
  BrqData->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(BrqData, colour::Red);
  SetForeColour(BrqData, colour::WindowGrey);

  PlaceHelpButton(7065, 45);

  // Notes.
  Frame1 = new QFrame(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Place(Frame1, 45, 450, 7260, 1725);
  SetBackColour(Frame1, colour::PanelGrey);
  auto* frameCaption = MakeLabel(Frame1, "Frame1Caption", QStringLiteral("Notera"), 90, 0);
  SetForeColour(frameCaption, colour::NoteGrey);
  const char* noteNames[] = {"Label12", "Label8", "Label6"};
  const int noteTop = 225;
  // Three equal rows below the caption: (1725 - 225 - 45) / 3 = 485 twips each, so the notes start
  // at 225, 710 and 1195.
  const int noteHeight = (1725 - noteTop - 45) / 3;
  for (int i = 0; i < s.notes.size() && i < 3; ++i) {
    QLabel* note = MakeLabel(Frame1, noteNames[i], s.notes.at(i), 90, noteTop + i * noteHeight, 7080, noteHeight);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetForeColour(note, colour::DarkBlue);
  }

  // The prefix, the code list, the date and the count.
  Label4 = MakeLabel(this, "Label4", s.prefixCaption, 45, 2250);
  CboPfix = MakeList(this, "CboPfix", 45, 2475, 820);
  PlaceLine("Line4", 900, 2655, 360, 15);
  Label1 = MakeLabel(this, "Label1", s.listCaption, 1350, 2250);
  CboData = MakeList(this, "CboData", 1350, 2475, 3670);
  PlaceLine("Line2", 5040, 2655, 315, 15);
  PlaceLine("Line3", 5355, 2430, 15, 225);
  PlaceLine("Line1", 5355, 2430, 360, 15);
  LblDatum = MakeLabel(this, "LblDatum", QString(), 5805, 2295, 1140, 240);
  LblDatum->setAlignment(Qt::AlignCenter);
  LblDatum->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblDatum, colour::PanelGrey);
  LblIndex = MakeLabel(this, "LblIndex", QString(), 6975, 2295, 330, 240);
  LblIndex->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LblIndex->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblIndex, colour::PanelGrey);

  // The help notes.
  const char* helpNames[] = {"HlpText1", "HlpText2", "HlpText3"};
  const int helpTops[] = {2925, 3375, 3825};
  // Each note in two lines: they take the width up to the buttons' frames.
  for (int i = 0; i < s.helpTexts.size() && i < 3; ++i) {
    QLabel* help = MakeLabel(this, helpNames[i], s.helpTexts.at(i), 45, helpTops[i], 5940, 450);
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetForeColour(help, colour::Navy);
    // HlpText collects the labels so that HelpTextGreyStep in Load can reach them.
    HlpText << help;
  }

  // The value row.
  Label2 = MakeLabel(this, "Label2", s.codeCaption, 45, 4365);
  // The code field holds one character, which lets CheckTextCodeKeys open the record as soon as
  // the text has length one. TxtText's 20 matches the length of code 0's fixed text.
  TxtData = MakeField(this, "TxtData", 1, 45, 4590, 255, true);
  Label3 = MakeLabel(this, "Label3", s.runNumberCaption, 585, 4365);
  TxtKnmr = MakeField(this, "TxtKnmr", 3, 540, 4590, 555, true);
  Label11 = MakeLabel(this, "Label11", s.textCaption, 1350, 4365);
  Label5 = MakeLabel(this, "Label5", s.codeNote, 2250, 4365);
  SetForeColour(Label5, colour::NoteGrey);
  TxtText = MakeField(this, "TxtText", 20, 1350, 4590, 3120, false);
  // The edit cycle fills and writes D2 and Text through these bindings. TxtData is not bound;
  // RecordKey builds the key from it instead.
  BindField(TxtKnmr, &RegisterRecord::D2);
  BindField(TxtText, &RegisterRecord::Text);

  LblXfile = MakeLabel(this, "LblXfile", QString(), 45, 4950, 3165, 240);
  LblXfile->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblXfile, colour::PanelGrey);
  SetForeColour(LblXfile, colour::NoteGrey);

  // The buttons, each on its coloured frame.
  PlaceEditButtons(6075, 3285);
  CmdKlar->setFont(SystemFont(QStringLiteral("Calibri"), 9.75, true));
  MakeFramedButton(this, "CmdExit", QStringLiteral("MEN&YN"), 6075, 4770, colour::Teal, "RamMeny", ButtonFont(),
                   CmdExit);

  // The status line.
  Place(Mb, 45, 5220, 7260, 285);
  Place(Mf, 105, 5265, 7170, 210);
  Mb->lower();
  Mf->raise();

  const QList<QWidget*> order = {CboPfix, CboData, TxtData, TxtKnmr, TxtText, CmdKlar, CmdBort, CmdBryt, CmdExit,
                                 CmdHelp};
  // Tab order follows the steps: prefix, list, code, values, then the buttons. Labels lose focus
  // so tabbing never stops on them.
  for (int i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
  for (QLabel* l : findChildren<QLabel*>()) l->setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------- handlers

void RunNumberWindow::ConnectHandlers() {
  OnGotFocus(CboPfix, [this] { CboPfix_GotFocus(); });
  OnChange(CboPfix, [this] { CboPfix_Change(); });
  OnKeyPress(CboPfix, [this](qint16& k) { CboPfix_KeyPress(k); });
  WhiteWhenLeft(CboPfix);

  // The shared code step gets this window's focus handler for the list and its key check for the
  // code field.
  ConnectCodeStep(CboData, TxtData, QStringLiteral("KOD"), [this] { CboData_GotFocus(); },
                  [this] { CheckTextCodeKeys(); });

  // The first lambda builds the hint, naming the chosen prefix. The second shows the value padded
  // with leading zeros to the field's three places and passes it on unchanged.
  ConnectValueField(
      TxtKnmr,
      [this] {
        return QStringLiteral("Ange KÖR-nummer för '") + ChosenPrefix + QStringLiteral("' gällande SYSTEM-prefix!");
      },
      [this](QString value) {
        (void)Show(PadBeforeZeros(value, qint16(TxtKnmr->maxLength())));
        return value;
      });
  OnChange(TxtKnmr, [this] { CheckRunNumberKeys(); });
  // Enter is swallowed by setting it to 0, and sends the user straight to "&OK".
  OnKeyPress(TxtKnmr, [this](qint16& k) {
    if (k != 13) return;
    k = 0;
    MoveToOk();
  });

  ConnectValueField(
      TxtText,
      [this] {
        return QStringLiteral("Ange TEXT eller [ENTER] för '") + TxtData->text() +
               QStringLiteral("' gällande TRANSAKTIONS-text!");
      },
      [this](QString value) {
        (void)Show(PadAfterBlanks(value, qint16(TxtText->maxLength())));
        return Cp1252Upper(value);
      });
  OnChange(TxtText, [this] { TxtText_Change(); });
  OnKeyPress(TxtText, [this](qint16& k) {
    if (k != 13) return;
    k = 0;
    MoveToOk();
  });

  UseMenuExitPrompt(QStringLiteral("BRQ"));
  SetCancelButton(CmdExit);
}

// ---------------------------------------------------------------- helpers

QString RunNumberWindow::RecordKey() const { return ChosenPrefix + Cp1252Upper(TxtData->text()); }

// The delete question names only the typed code, not the prefix.
QString RunNumberWindow::DeleteQuestionCode() const { return TxtData->text(); }

// ---------------------------------------------------------------- start-up

bool RunNumberWindow::Load() {
  // The steps run in this order: the module list is loaded and the files opened before the last
  // step fills the prefix list. Focus then starts on CboPfix.
  StartupPlan plan;
  plan.versionDate = QStringLiteral("2022-10-16");
  plan.resetFields = [this] { InitRegisterForm(); };
  // Fills InstalledModules, which OfferedPrefixes reads in the last step.
  plan.steps.push_back({QStringLiteral("LoadInstalledModules"), [](qint16& r) { LoadInstalledModules(r); }});
  plan.steps.push_back(OpenRegisterFilesStep(LblXfile));
  plan.steps.push_back(ReadSignRecordStep());
  plan.steps.push_back(CheckRightsStep());
  plan.steps.push_back(HelpTextGreyStep(HlpText));
  plan.steps.push_back({QStringLiteral("PrefixList"), [this](qint16&) { LoadPrefixList(); }});
  return RunWindowStartup(this, plan, CboPfix);
}

// The plan's reset: the prefix box stays disabled and the count at zero until the start-up hands
// focus to CboPfix.
void RunNumberWindow::InitRegisterForm() {
  DisableField(CboPfix);
  ListCount = 0;
  ClearRegisterFields();
}

QStringList RunNumberWindow::OfferedPrefixes() {
  const InstalledModuleList& m = InstalledModules;
  QStringList codes;
  // Module codes come first, then at most kOfferedOptions option codes. Example: two modules and
  // five options give at most five entries, with the last two options left out.
  for (int i = 0; i < m.ModuleCount; ++i) codes << m.ModuleCodes[size_t(i)];
  for (int i = 0; i < m.OptionCount && i < kOfferedOptions; ++i) codes << m.OptionCodes[size_t(i)];
  QStringList offered;
  for (const QString& code : codes) {
    // Blank slots of the module list are skipped.
    if (code.trimmed().isEmpty()) continue;
    // Its keys would fall among another register's records, and its list
    // would show them.
    if (OverlapsRegisterTable(code)) continue;
    offered << code;
  }
  return offered;
}

void RunNumberWindow::LoadPrefixList() {
  CboPfix->clear();
  CboPfix->addItems(OfferedPrefixes());
  // The edit text is emptied so that no prefix appears chosen until the user picks one.
  ClearComboText(CboPfix);
}

// ------------------------------------------------------------ the prefix

void RunNumberWindow::CboPfix_GotFocus() {
  HintSelectFromList(settings_.prefixWord);
  // An "&AvBryt" that led back here has left the abort flag set: the next
  // code list must be read in full.
  AbortFlag = 0;
  // Returning to the prefix undoes the later steps: the shown prefix, the value fields, the list
  // and the code field are cleared or disabled, so a new prefix starts fresh.
  BrqData->clear();
  EnableButton(CmdExit, colour::LightYellow);
  ClearRegisterFields();
  DisableField(CboData);
  DisableField(TxtData);
  SetBackColour(CboPfix, colour::Yellow);
}

void RunNumberWindow::CboPfix_Change() {
  // Typing into the prefix box is refused. Events are suppressed while the text is cleared, so
  // that the clearing does not call this handler again.
  ShowMessage(QStringLiteral("Ange EJ avsett SYSTEMPREFIX utan VÄLJ via VISADE val!"), KindWarning);
  {
    SuppressEventsHere suppressed;
    ClearComboText(CboPfix);
  }
  CboPfix->setFocus(Qt::OtherFocusReason);
}

void RunNumberWindow::CboPfix_KeyPress(qint16& keyAscii) {
  // Only Enter acts; any other key passes through unchanged.
  if (keyAscii != 13) return;
  keyAscii = 0;
  const QString text = CboPfix->currentText();
  // Enter on a blank text keeps the user on the prefix.
  if (text.trimmed().isEmpty()) {
    {
      SuppressEventsHere suppressed;
      ClearComboText(CboPfix);
    }
    CboPfix->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The first three characters of the item are the prefix; for example, an item "ABC xyz" gives
  // "ABC". Every record key after this starts with it.
  ChosenPrefix = text.left(3);
  BrqData->setText(ChosenPrefix);
  EnableWhite(CboData);
  CboData->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------ the code list

void RunNumberWindow::CboData_GotFocus() {
  HintSelectFromList(settings_.listWord);
  ClearRegisterFields();
  // The user may go back to another prefix.
  EnableWhite(CboPfix);
  EnableWhite(TxtData);
  EnableButton(CmdExit, colour::LightYellow);
  EnableButton(CmdBryt, colour::LightRed);
  // The list is refilled on each focus, so records written or deleted under this prefix show up
  // when the user comes back.
  qint16 count = 0;
  LoadCodeList(count);
  ListCount = count;
  OfferCodeList(ListCount);
}

void RunNumberWindow::LoadCodeList(qint16& count) {
  // Each record of the prefix becomes one item: the last character of Kod (the code), a blank,
  // then the text. For example, code A with text X gives "A X".
  count = FillCodeList(ChosenPrefix, [] {
    return CurrentRegister.Kod.str().right(1) + QLatin1Char(' ') + CurrentRegister.Text.str();
  });
  LblIndex->setText(QString::number(count));
}

bool RunNumberWindow::CancelToKeyStep() {
  // With no code in the list's text (the list itself, or a new code typed
  // into the code field) "&AvBryt" leads back to the prefix. Nothing is
  // locked then; the unlock makes sure and clears the abort flag.
  if (!CboData->currentText().isEmpty()) return false;
  // The unlock result is not checked.
  qint16 result = 0;
  UnlockRecord(RecordKey(), kDataChannel, result);
  EnableWhite(CboPfix);
  CboPfix->setFocus(Qt::OtherFocusReason);
  return true;
}

// ------------------------------------------------------------ the text code

ValidationResult RunNumberWindow::TestCode(const QString& code) const { return TestLettersDigits(code); }

void RunNumberWindow::CheckTextCodeKeys() {
  const QString text = TxtData->text();
  const ValidationResult r = TestLettersDigits(text);
  // A refused text loses its last character, and the cursor goes to the end of the field.
  if (r.result != 0) {
    (void)Show(r.notice);
    SetFieldText(TxtData, text.left(text.size() - 1));
    TxtData->setCursorPosition(int(TxtData->text().size()));
    return;
  }
  // The record opens only when the field holds exactly one character; an emptied field does
  // nothing.
  if (text.size() != 1) return;
  // Upper-casing before opening makes RecordKey and the code match the list items.
  SetFieldText(TxtData, Cp1252Upper(text));
  OpenCodeRecord();
}

// ------------------------------------------------------------ opening a code

void RunNumberWindow::OpenCodeRecord() {
  // Events are held off while code fills the fields, so the change handlers do not react. They are
  // turned back on just before focus moves.
  ForceSuppressEvents();
  DisableField(CboPfix);
  OpenRecord({CboData, TxtData});
  // In RecordMode 2, the code field and the list text are taken from the record read into
  // CurrentRegister.
  if (RecordMode == 2) {
    SetFieldText(TxtData, CurrentRegister.Kod.str().right(1));
    CboData->setEditText(TxtData->text() + QLatin1Char(' ') + CurrentRegister.Text.str());
  }
  if (!IsCode0(TxtData->text())) {
    // A transaction text: no run number.
    TxtKnmr->setText(QStringLiteral("   "));
    EnableWhite(TxtText);
    SuppressEvents = 0;
    TxtText->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The run number: its text is always the fixed one with the prefix.
  TxtText->setText((settings_.runNumberText + ChosenPrefix).leftJustified(20, QLatin1Char(' '), true));
  EnableWhite(TxtKnmr);
  SuppressEvents = 0;
  TxtKnmr->setFocus(Qt::OtherFocusReason);
}

void RunNumberWindow::CheckRunNumberKeys() {
  // Once the field is full of accepted digits, with refused characters dropped, the user is sent
  // to "&OK".
  if (FieldFullDroppingRefused(TxtKnmr, TestDigits)) MoveToOk();
}

// ------------------------------------------------------------ the text, "&OK"

void RunNumberWindow::TxtText_Change() {
  // A full text field sends the user to "&OK", as Enter does.
  if (TxtText->text().size() >= TxtText->maxLength()) MoveToOk();
}

bool RunNumberWindow::RefuseWrite() {
  // No code is written without a text.
  if (!TxtText->text().trimmed().isEmpty()) return false;
  TxtText->setFocus(Qt::OtherFocusReason);
  return true;
}

// ------------------------------------------------------------ main

int RunRunNumberProgram(const QString& program, int argc, char** argv) {
  // FindRunNumberProgram supplies the row; the only row defined is "BRQT0100".
  return RunFamilyProgram<RunNumberWindow>(&FindRunNumberProgram, program, argc, argv);
}

}  // namespace brq
