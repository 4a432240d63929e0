/*
 * Runs one register whose entries each span two records of the data file; the PairSettings row
 * decides the tables, the words and the layout. The user first picks a language in TxtSkod, then a
 * code through CboData and TxtData. OpenCodeRecord reads and locks the first record (RecordKey)
 * and its partner (SecondRecordKey) and fills the value fields. "&OK" writes both records in one
 * all-or-nothing operation. SecondRecordMode carries from opening to writing whether the partner
 * existed (2) or is new (1). ShowTermsList builds the visible list by pairing each first-table
 * code with its partner.
 */
#include "programs/families/pair/pairwindow.h"

#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/qcp1252.h"
#include "sub/language.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "sub/spartblt.h"
#include "sub/validators.h"
#include "sub/vbnum.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "template/standardstartup.h"

namespace brq {

namespace {

constexpr int kTermLength = 40;    // the whole payment-term text
constexpr int kHalfLength = 20;    // what one record's Text holds
constexpr int kRowLineLength = 45; // a requirement's two rows in the list

const QString kSystem = QStringLiteral("BRQ");
const QString kVersionDate = QStringLiteral("2022-10-16");

EditCycleSettings CycleOf() {
  EditCycleSettings cycle;
  cycle.editTimeout = true;
  cycle.system = kSystem;
  cycle.deleteWord = QStringLiteral("BARQVIST");
  cycle.channel = kDataChannel;
  return cycle;
}

// Every pair of adjacent blanks becomes one, in one pass from the left: a
// run of n blanks keeps (n + 1) / 2 of them.
QString HalveBlankRuns(QString text) { return text.replace(QStringLiteral("  "), QStringLiteral(" ")); }

// A rule is a plain frame painted by its background colour; the rectangle sets its thickness, 15
// twips wide for the rules down the list and 15 high for Line1.
QFrame* MakeRule(QWidget* parent, const char* name, const QRect& r, std::uint32_t colour) {
  auto* rule = new QFrame(parent);
  rule->setObjectName(QLatin1String(name));
  Place(rule, r.x(), r.y(), r.width(), r.height());
  SetBackColour(rule, colour);
  return rule;
}

}  // namespace

// BuildWindow must come before ConnectHandlers, because the handlers attach to the controls it
// creates, including the kind-dependent TxtKtid/TxtKlar or TxtRad1/TxtRad2.
PairWindow::PairWindow(const PairSettings& settings)
    : RecordEditWindow(settings.program, settings.widthTwips, settings.heightTwips, CycleOf()), settings_(settings) {
  BuildWindow();
  ConnectHandlers();
}

// ------------------------------------------------------------------ layout

void PairWindow::BuildWindow() {
  const PairSettings& s = settings_;

  RubText = MakeLabel(this, "RubText", s.title, 0, 0, s.widthTwips + 5, 420);
  RubText->setFont(SystemFont(QStringLiteral("Calibri"), 14.25, true));
  RubText->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(RubText, colour::Red);
  SetForeColour(RubText, colour::White);

  // InitRegisterForm fills this box with the two table codes, for example "BV EB".
  BrqData = MakeLabel(this, "BrqData", QString(), s.brqData.x(), s.brqData.y(), s.brqData.width(),
                      s.brqData.height(), SystemFont(QStringLiteral("Arial"), 14.25, true));
  BrqData->setAlignment(Qt::AlignCenter);
  BrqData->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(BrqData, colour::Red);
  SetForeColour(BrqData, colour::WindowGrey);

  PlaceHelpButton(s.helpButton.x(), s.helpButton.y());

  // Notes.
  Frame1 = new QFrame(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Place(Frame1, s.frame1.x(), s.frame1.y(), s.frame1.width(), s.frame1.height());
  SetBackColour(Frame1, colour::PanelGrey);
  QLabel* frameCaption = MakeLabel(Frame1, "Frame1Caption", QStringLiteral("Notera"), 90, 0);
  SetForeColour(frameCaption, colour::NoteGrey);
  for (const PairLabel& n : s.notes) {
    QLabel* note = MakeLabel(Frame1, n.name, n.text, n.place.x(), n.place.y(), n.place.width(), n.place.height());
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetForeColour(note, n.colour);
  }

  // The entry list, with its rules.
  RichBox = MakeLineList(this, "RichBox", s.richBox.x(), s.richBox.y(), s.richBox.width(), s.richBox.height());
  RichBox->setFocusPolicy(Qt::ClickFocus);
  const char* ruleNames[] = {"Frame5", "Frame2"};
  // Only the first two rules of a row are placed, named in that order. raise() keeps each one
  // stacked above RichBox, so it shows across the list.
  for (int i = 0; i < s.rules.size() && i < 2; ++i) MakeRule(this, ruleNames[i], s.rules.at(i), colour::DarkGrey)->raise();
  MakeRule(this, "Line1", s.line1, colour::NoteGrey);

  // Fixed captions, headings and grey lines.
  for (const PairLabel& l : s.labels) {
    QLabel* label = MakeLabel(this, l.name, l.text, l.place.x(), l.place.y(), l.place.width(), l.place.height());
    if (l.centred) label->setAlignment(Qt::AlignCenter);
    SetForeColour(label, l.colour);
  }

  // The language panel.
  auto* box = MakeLabel(this, "Label9", QString(), s.languageBox.x(), s.languageBox.y(), s.languageBox.width(),
                        s.languageBox.height());
  SetBackColour(box, colour::PanelGrey);
  MakeLabel(this, "Label8", QStringLiteral("Kod Språk"), s.languageBox.x() + 90, s.languageBox.y() + 90);
  PlaceLanguagePanel(s.languageBox.x() + 90, s.languageBox.y() + 315, 1725);

  // The key fields, the date and the count.
  TxtSkod = MakeField(this, "TxtSkod", 1, s.txtSkod.x(), s.txtSkod.y(), s.txtSkod.width(), true);
  TxtSkod->setAlignment(Qt::AlignCenter);
  CboData = MakeTypedList(this, "CboData", FieldFont());
  Place(CboData, s.cboData.x(), s.cboData.y(), s.cboData.width(), s.cboData.height());
  // It starts disabled and grey; ReturnToList is where this file enables it again, on a white
  // background.
  CboData->setEnabled(false);
  SetBackColour(CboData, colour::LightGrey);
  LblDatum = MakeLabel(this, "LblDatum", QString(), s.lblDatum.x(), s.lblDatum.y(), s.lblDatum.width(),
                       s.lblDatum.height());
  LblDatum->setAlignment(Qt::AlignCenter);
  LblDatum->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblDatum, colour::PanelGrey);
  LblIndex = MakeLabel(this, "LblIndex", QString(), s.lblIndex.x(), s.lblIndex.y(), s.lblIndex.width(),
                       s.lblIndex.height());
  LblIndex->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LblIndex->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblIndex, colour::WindowGrey);

  HlpText1 = MakeLabel(this, "HlpText1", s.helpText, s.helpPlace.x(), s.helpPlace.y(), s.helpPlace.width(),
                       s.helpPlace.height());
  HlpText1->setWordWrap(true);
  HlpText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetForeColour(HlpText1, colour::Navy);

  // The entry fields.
  TxtData = MakeField(this, "TxtData", 1, s.txtData.x(), s.txtData.y(), s.txtData.width(), true);
  TxtData->setAlignment(Qt::AlignCenter);
  const QRect a = s.firstField, b = s.secondField;
  // Only one pair of value fields is created; the other pair's pointers stay null, which
  // ClearRegisterFields relies on. Only the first 20 characters of TxtKlar, and only TxtRad1, are
  // bound to the first record. The rest comes from the partner record in OpenCodeRecord and goes
  // back through SecondText.
  if (Terms()) {
    TxtKtid = MakeField(this, "TxtKtid", 3, a.x(), a.y(), a.width(), false);
    TxtKlar = MakeField(this, "TxtKlar", kTermLength, b.x(), b.y(), b.width(), false);
    BindField(TxtKtid, &RegisterRecord::D2);
    BindFieldLeft(TxtKlar, &RegisterRecord::Text, kHalfLength);  // the second half comes from the second record
  } else {
    TxtRad1 = MakeField(this, "TxtRad1", kHalfLength, a.x(), a.y(), a.width(), false);
    TxtRad2 = MakeField(this, "TxtRad2", kHalfLength, b.x(), b.y(), b.width(), false);
    BindField(TxtRad1, &RegisterRecord::Text);  // row 2 comes from the second record
  }

  LblXfile = MakeLabel(this, "LblXfile", QString(), s.lblXfile.x(), s.lblXfile.y(), s.lblXfile.width(),
                       s.lblXfile.height());
  LblXfile->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblXfile, colour::PanelGrey);
  SetForeColour(LblXfile, colour::NoteGrey);

  // The buttons, each on its coloured frame.
  PlaceEditButtons(s.buttonsLeft, s.buttonsTop);
  CmdKlar->setFont(SystemFont(QStringLiteral("Calibri"), 9.75, true));
  // The exit button sits three button steps below "&TaBort": for BRQV0400 that is 4500 + 3 × 495 =
  // 5985. Its teal frame RamMeny is 90 twips larger in each direction, which leaves a 45-twip
  // border all round.
  const int exitTop = s.buttonsTop + 3 * 495;
  MakeBox(this, "RamMeny", colour::Teal, s.buttonsLeft - 45, exitTop - 45, 1275, 465);
  CmdExit->setText(QStringLiteral("MEN&YN"));
  Place(CmdExit, s.buttonsLeft, exitTop, 1185, 375);
  CmdExit->raise();

  // The status line, with the seconds left beside it.
  const QRect bar = s.statusBar;
  Place(Mb, bar.x(), bar.y(), bar.width(), bar.height());
  Place(Mf, bar.x() + 60, bar.y() + 45, bar.width() - 115, 210);
  SetTimeLabel(MakeLabel(this, "LblTiden", QString(), s.lblTiden.x(), s.lblTiden.y(), s.lblTiden.width(),
                         s.lblTiden.height(), FieldFont()));
  LblTiden->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LblTiden->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblTiden, colour::PanelGrey);
  SetForeColour(LblTiden, colour::NoteGrey);
  // The bar goes behind and the message label in front, so the text is never covered by its own
  // bar.
  Mb->lower();
  Mf->raise();

  // Tab order: the key fields, the value fields, the buttons.
  const QList<QWidget*> order = {TxtSkod, CboData, TxtData, FirstValueField(), SecondValueField(),
                                 CmdKlar, CmdBort, CmdBryt, CmdExit, CmdHelp};
  for (int i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
  for (QLabel* l : findChildren<QLabel*>()) l->setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------- handlers

void PairWindow::ConnectHandlers() {
  // The language is accepted only once the field holds its full count of digits; a partial or
  // non-digit entry does nothing.
  ConnectLanguageStep(TxtSkod, [this] {
    if (DigitsFieldFull(TxtSkod)) AcceptLanguageCode();
  });

  ConnectCodeStep(CboData, TxtData, settings_.codeWord, [this] { CboData_GotFocus(); }, [this] {
    if (DigitsFieldFull(TxtData)) OpenCodeRecord();
  });

  // Enter has key code 13; its code is zeroed before the move to "&OK", and every other key passes
  // unchanged.
  const auto enterToOk = [this](qint16& k) {
    if (k != 13) return;
    k = 0;
    MoveToOk();
  };
  if (Terms()) {
    // On leaving, the day count is padded with blanks in front to three characters, like D2: "30"
    // becomes " 30".
    ConnectValueField(
        TxtKtid,
        [this] { return QStringLiteral("Ange DAGAR eller [ENTER] för '") + TxtData->text() + settings_.promptTail; },
        [](QString value) {
          (void)Show(PadBeforeBlanks(value, 3));
          return value;
        });
    OnChange(TxtKtid, [this] { CheckCreditDaysKeys(); });
    EnterToNext(TxtKtid, TxtKlar);
    OnGotFocus(TxtKlar, [this] { TxtKlar_GotFocus(); });
    OnLostFocus(TxtKlar, [this] { TxtKlar_LostFocus(); });
    OnChange(TxtKlar, [this] {
      // At 40 characters, the whole term text, the focus goes on to "&OK" without an Enter.
      if (TxtKlar->text().size() >= kTermLength) MoveToOk();
    });
    OnKeyPress(TxtKlar, enterToOk);
  } else {
    // Each row leaves padded with blanks after it to 20 characters and upper-cased: "glas" becomes
    // "GLAS" plus 16 blanks.
    for (QLineEdit* row : {TxtRad1, TxtRad2}) {
      ConnectValueField(
          row, [this] { return QStringLiteral("Ange TEXT eller [ENTER] för '") + TxtData->text() + settings_.promptTail; },
          [](QString value) {
            (void)Show(PadAfterBlanks(value, kHalfLength));
            return Cp1252Upper(value);
          });
    }
    // Row 2 is enabled here only once row 1 reaches its 20 characters; a shorter row 1 leaves the
    // move to Enter.
    OnChange(TxtRad1, [this] {
      if (TxtRad1->text().size() < kHalfLength) return;
      EnableWhite(TxtRad2);
      TxtRad2->setFocus(Qt::OtherFocusReason);
    });
    EnterToNext(TxtRad1, TxtRad2);
    OnChange(TxtRad2, [this] {
      if (TxtRad2->text().size() >= kHalfLength) MoveToOk();
    });
    OnKeyPress(TxtRad2, enterToOk);
  }

  OnGotFocus(RichBox, [this] { RichBox_GotFocus(); });
  UseMenuExitPrompt(kSystem);
  SetCancelButton(CmdExit);
}

// ---------------------------------------------------------------- keys

QString PairWindow::RecordKey() const { return settings_.firstTable + TxtSkod->text() + TxtData->text(); }

// Each key is the table code, then the language, then the code: language "1" and code "5" give
// "BV15" for the first record and "EB15" for its partner.
QString PairWindow::SecondRecordKey() const { return settings_.secondTable + TxtSkod->text() + TxtData->text(); }

QString PairWindow::DeleteQuestionCode() const { return TxtData->text(); }

// Take a 25-character term text: it is padded to 40 and the partner gets characters 21 to 40, that
// is 5 characters of text and 15 blanks. Anything past 40 is cut off.
QString PairWindow::SecondText() const {
  if (!Terms()) return TxtRad2->text();
  // Filled to its whole length first: a short text leaves the second half blank.
  return TxtKlar->text().leftJustified(kTermLength, QLatin1Char(' '), true).mid(kHalfLength);
}

// The last character of the code, and for Terms a blank and the days as stored: code "5" with D2 "
// 30" gives "5  30".
QString PairWindow::CodeListItem() const {
  const QString code = CurrentRegister.Kod.str().right(1);
  return Terms() ? code + QLatin1Char(' ') + CurrentRegister.D2.str() : code;
}

// ---------------------------------------------------------------- start-up

bool PairWindow::Load() {
  // The steps are queued in this order: register files (their errors shown in LblXfile), the sign
  // record, the languages, the help-text step and the rights. Rows takes the greying help step,
  // because its row sets helpDisabledWhenOff.
  StartupPlan plan;
  plan.versionDate = kVersionDate;
  plan.resetFields = [this] { InitRegisterForm(); };
  plan.steps.push_back(OpenRegisterFilesStep(LblXfile));
  plan.steps.push_back(ReadSignRecordStep());
  plan.steps.push_back(LoadLanguagesStep());
  plan.steps.push_back(settings_.helpDisabledWhenOff ? HelpTextGreyStep({HlpText1}) : HelpTextFlagStep(HlpText1));
  plan.steps.push_back(CheckRightsStep());
  return RunWindowStartup(this, plan, TxtSkod);
}

// The clock gets a one-second interval but is left stopped here.
void PairWindow::InitRegisterForm() {
  BrqData->setText(settings_.firstTable + QLatin1Char(' ') + settings_.secondTable);
  DisableField(TxtSkod);
  TidVisa->setInterval(1000);
  TidVisa->stop();
}

// For Terms TxtRad2 was never created and is null, so only the base class's clearing runs.
void PairWindow::ClearRegisterFields() {
  RecordEditWindow::ClearRegisterFields();
  if (TxtRad2) {  // row 2 is no bound field: the second record fills it
    SuppressEventsHere suppressed;
    DisableField(TxtRad2);
    TxtRad2->clear();
  }
}

// ------------------------------------------------------------ language step

bool PairWindow::CancelToKeyStep() {
  // Returns false, leaving the cancel to the caller, while the code list still shows a text. It
  // returns true once it has gone back to the language itself.
  if (!CboData->currentText().isEmpty()) return false;
  // Back to the language. A new code may still hold the lock of its second
  // record, read when the code was opened: it is released here as well.
  qint16 result = 0;
  UnlockRecord(RecordKey(), kDataChannel, result);
  EnableWhite(TxtSkod);
  TxtSkod->setFocus(Qt::OtherFocusReason);
  return true;
}

// ------------------------------------------------------------ the lists

void PairWindow::CboData_GotFocus() {
  // Every time the list gets the focus, the idle count restarts, the fields are cleared and both
  // lists are rebuilt from the file. Because of this rebuild, entries written or deleted since the
  // last visit show. OfferCodeList takes ListCount, which LoadCodeList has just set.
  HintSelectFromList(settings_.listWord);
  IdleTicks = 0;
  ClearRegisterFields();
  EnableWhite(TxtSkod);
  EnableWhite(TxtData);
  EnableButton(CmdExit, colour::LightYellow);
  EnableButton(CmdBryt, colour::LightRed);
  ShowTermsList();
  qint16 count = 0;
  LoadCodeList(count);
  OfferCodeList(ListCount);
}

// For Terms a line is the code, then the days without blanks unless they are zero, then the
// 40-character text. For Rows, take "GLAS" plus 16 blanks and "KARTONG" plus 13: joined with a
// blank, they halve to "GLAS", 9 blanks, "KARTONG" and 7 blanks. That line is padded to 45 and
// followed by a two-wide running number, such as " 3".
QString PairWindow::ListLine(const QString& code, const QString& secondText, int& number) const {
  const RegisterRecord& first = CurrentRegister;
  if (Terms()) {
    QString line = code + QLatin1Char(' ');
    if (!Val(first.D2.str()).isZero()) {
      QString days;
      qint16 length = 0;
      RemoveBlanks(first.D2.str(), days, length);
      line += days + QLatin1Char(' ');
    }
    return HalveBlankRuns(line + first.Text.str() + secondText);
  }
  QString line = HalveBlankRuns(first.Text.str() + QLatin1Char(' ') + secondText);
  (void)PadAfterBlanks(line, kRowLineLength);
  QString counted = QString::number(++number);
  (void)PadBeforeBlanks(counted, 2);
  return code + QLatin1Char(' ') + line + QLatin1Char(' ') + counted;
}

// The box is disabled while it is rebuilt. The codes of the first table and the language are
// walked from a blank code onward, and a result above 0 ends the walk.
void PairWindow::ShowTermsList() {
  RichBox->setEnabled(false);
  RichBox->clear();
  ListLines.clear();
  const QString language = TxtSkod->text();
  QString code = QStringLiteral(" ");
  int number = 0;
  for (;;) {
    qint16 result = 0;
    ReadNextRegisterCode(kDataChannel, settings_.firstTable + language, code, result);
    if (result > 0) break;
    // This is a copy, since the partner read below overwrites CurrentRegister; it is put back
    // before ListLine reads it.
    const RegisterRecord first = CurrentRegister;
    ReadRegisterCode(kDataChannel, settings_.secondTable + language, code, result);
    if (result == 1) {
      // The second record is missing (the read has said so): it is created
      // blank, and the entry is shown from the next filling on.
      ClearRegisterRecord();
      PackRegisterRecord();
      qint16 written = 0;
      WriteRecord(settings_.secondTable + language + code, kDataChannel, kInsert, kWarnMissing, written);
      continue;
    }
    const QString secondText = CurrentRegister.Text.str();
    CurrentRegister = first;
    ListLines << ListLine(code, secondText, number);
  }
  RichBox->setPlainText(ListLines.join(QLatin1Char('\n')));
  RichBox->setEnabled(true);
}

// The number of codes found is shown in LblIndex and kept in ListCount for OfferCodeList.
void PairWindow::LoadCodeList(qint16& count) {
  count = FillCodeList(settings_.firstTable + TxtSkod->text(), [this] { return CodeListItem(); });
  LblIndex->setText(QString::number(count));
  ListCount = count;
}

void PairWindow::ReturnToList() {
  EnableWhite(CboData);
  SuppressEvents = 0;
  CboData->setFocus(Qt::OtherFocusReason);
}

void PairWindow::RichBox_GotFocus() {
  // The list never keeps the focus.
  if (CboData->isEnabled())
    CboData->setFocus(Qt::OtherFocusReason);
  else if (CmdHelp->isEnabled())
    CmdHelp->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------ opening

qint16 PairWindow::ReadLocked(const QString& key) {
  // Returns the record mode used by OpenCodeRecord and PrepareWrite. The result is 2 when the
  // record was read, locked and unpacked, and 1 when it is missing or the read failed. In the
  // latter case the buffer is cleared, so that a later write starts from a blank record. kQuiet
  // keeps a missing partner from raising a message.
  qint16 result = 1;
  ReadRecord(key, kDataChannel, kLock, kQuiet, result);
  if (result == 0) {
    UnpackRegisterRecord();
    return 2;
  }
  ClearRegisterRecord();
  return 1;
}

// The base OpenRecord decides RecordMode for the first record. For an existing entry (2), the
// list's edit text shows the code and its days.
void PairWindow::OpenCodeRecord() {
  // The first record: locked, its fields shown when it is there.
  OpenRecord({CboData, TxtData, TxtSkod});
  RichBox->setEnabled(false);
  if (RecordMode == 2) {
    CboData->setEditText(CodeListItem());
    EnableWhite(Terms() ? TxtKlar : TxtRad1);
  }
  // The second record.
  SecondRecordMode = 0;
  SecondRecordMode = ReadLocked(SecondRecordKey());
  // For Terms, TxtKlar already holds the bound first half, so the partner's text is appended to
  // it. When both halves are full, that gives the whole 40 characters.
  if (SecondRecordMode == 2) {
    if (Terms())
      TxtKlar->setText(TxtKlar->text() + CurrentRegister.Text.str());
    else
      TxtRad2->setText(CurrentRegister.Text.str());
  }
  // A new code 0 gets its title defaults and goes straight to "&OK", ready for the user to
  // confirm.
  if (TxtData->text() == QLatin1String("0") && RecordMode == 1) {
    // A new title record: its defaults, ready to be confirmed.
    FirstValueField()->setText(settings_.titleFirst);
    SecondValueField()->setText(settings_.titleSecond);
    EnableButton(CmdKlar, colour::LightGreen);
    SuppressEvents = 0;
    CmdKlar->setFocus(Qt::OtherFocusReason);
    return;
  }
  EnableWhite(FirstValueField());
  SuppressEvents = 0;
  FirstValueField()->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------ value fields

void PairWindow::CheckCreditDaysKeys() {
  // Example: "3a" loses its last character and becomes "3". If "ab" is pasted into the empty
  // field, the remaining "a" is still refused, so the field is emptied. When three digits are in,
  // the focus moves on to the text.
  const QString text = TxtKtid->text();
  const ValidationResult r = TestDigits(text);
  if (r.result == 0) {
    if (text.size() == TxtKtid->maxLength()) {
      EnableWhite(TxtKlar);
      TxtKlar->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  (void)Show(r.notice);
  // The refused character goes; what was pasted with it and is no number
  // goes as well, so that only digits reach the record.
  QString kept = text.left(text.size() - 1);
  if (TestDigits(kept).result != 0) kept.clear();
  SetFieldText(TxtKtid, kept);
  TxtKtid->setCursorPosition(int(kept.size()));
}

// The text trimmed on the right is kept in PreviousText; TxtKlar_LostFocus puts it back if the
// field is left empty. For language "0" with no text, the kept default depends on the days. It is
// "DAGAR NETTO" when they compare above a default-constructed Decimal, and "KONTANT BETALNING"
// otherwise.
void PairWindow::TxtKlar_GotFocus() {
  Mf->setText(QStringLiteral("Ange TEXT eller [ENTER] för '") + TxtData->text() + settings_.promptTail);
  QString previous = TxtKlar->text();
  qint16 length = 0;
  TrimRightLength(previous, length);
  PreviousText = previous;
  SetFieldText(TxtKlar, HalveBlankRuns(previous));
  if (TxtSkod->text() == QLatin1String("0") && PreviousText.trimmed().isEmpty()) {
    PreviousText = Val(TxtKtid->text()) > Decimal() ? QStringLiteral("DAGAR NETTO") : QStringLiteral("KONTANT BETALNING");
  }
  SetBackColour(TxtKlar, colour::Yellow);
}

// An emptied field takes back PreviousText, which is then padded to 40 and upper-cased. The white
// background is restored only if the field is still enabled.
void PairWindow::TxtKlar_LostFocus() {
  QString value = TxtKlar->text().isEmpty() ? PreviousText : TxtKlar->text();
  (void)Show(PadAfterBlanks(value, kTermLength));
  SetFieldText(TxtKlar, Cp1252Upper(value));
  if (TxtKlar->isEnabled()) SetBackColour(TxtKlar, colour::White);
}

// ------------------------------------------------------------ "&OK"

bool PairWindow::RefuseWrite() {
  // Returns true, and so refuses the write, when the guarded field is empty or all blanks. The
  // focus goes to that field.
  QLineEdit* guarded = GuardedField();
  if (!guarded->text().trimmed().isEmpty()) return false;
  guarded->setFocus(Qt::OtherFocusReason);
  return true;
}

// A new record (any mode but 2) starts from a cleared buffer. An existing one is read again under
// its lock, and a failed read (result above 0) stops the write.
bool PairWindow::PrepareWrite(const QString& key, qint16 mode) {
  if (mode != 2) {
    ClearRegisterRecord();
    return true;
  }
  // Read again under the lock, so that the fields this window does not show
  // keep what the record holds now.
  qint16 result = 0;
  ReadRecord(key, kDataChannel, kLock, kWarnMissing, result);
  if (result > 0) return false;
  UnpackRegisterRecord();
  return true;
}

void PairWindow::WriteCodeRecord(qint16 mode, qint16& result) {
  // The partner's text is taken from the field before any record is read into the buffer for
  // writing.
  const QString secondText = SecondText();
  // Both records or neither: a failure, or a crash between the two, leaves
  // both as they were.
  WriteAllOrNothing(
      kDataChannel,
      [&] {
        // Order of the steps: the first record is prepared and written through the base class with
        // RecordMode. Then the partner is prepared with SecondRecordMode, stamped and written. The
        // first failure ends the operation and leaves result non-zero.
        if (!PrepareWrite(RecordKey(), mode)) return false;
        qint16 first = 1;
        RecordEditWindow::WriteCodeRecord(mode, first);
        if (first != 0) return false;
        if (!PrepareWrite(SecondRecordKey(), SecondRecordMode)) return false;
        // The date and time are refreshed first, so that TodayYmd stamps the partner with the date
        // of this write.
        RefreshDateTime();
        CurrentRegister.Text = secondText;
        CurrentRegister.Signatur = UserSign;
        CurrentRegister.Datum = TodayYmd;
        PackRegisterRecord();
        qint16 second = 1;
        WriteRecord(SecondRecordKey(), kDataChannel, SecondRecordMode, kWarnMissing, second);
        if (second != 0) return false;
        UnpackRegisterRecord();
        return true;
      },
      result);
  if (result != 0) {
    // A write that did not go through leaves no lock behind.
    qint16 unlocked = 0;
    UnlockRecord(RecordKey(), kDataChannel, unlocked);
  }
}

// ------------------------------------------------------------ main

int RunPairProgram(const QString& program, int argc, char** argv) {
  // The program name picks the PairSettings row through FindPairProgram.
  return RunFamilyProgram<PairWindow>(&FindPairProgram, program, argc, argv);
}

}  // namespace brq
