/*
 * Implements the record edit cycle that RecordEditWindow's subclasses build on: the three edit
 * buttons, the language and code key steps, and the open, write, delete and release of one locked
 * record. Control runs from the language field (AcceptLanguageCode) to the code list or code
 * field, whose Enter or whole text calls the window's OpenCodeRecord. OpenRecord locks the key
 * fields, reads the record under a lock with ReadCodeRecord and fills the bound fields. "&OK",
 * "&TaBort" and "&AvBryt" each end in ReturnToList. RecordMode, PreviousText, bindings_,
 * CurrentRegister and the global SuppressEvents are the state these handlers share.
 */
#include "template/recordedit.h"

#include "platform/colours.h"
#include "platform/qcp1252.h"
#include "sub/language.h"
#include "sub/messages.h"
#include "sub/progload.h"
#include "sub/question.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "sub/states.h"
#include "template/fieldcheck.h"
#include "template/layout.h"

namespace brq {

namespace {
// kTeal is the frame colour of "&AvBryt"; kDeleteRed is the back colour "&TaBort" gets when a
// record opens.
constexpr std::uint32_t kTeal = 0x808000;
constexpr std::uint32_t kDeleteRed = 0x8080FF;
}  // namespace

RecordEditWindow::RecordEditWindow(const QString& designCaption, int widthTwips, int heightTwips,
                                   EditCycleSettings cycle)
    : MasterWindow(designCaption, widthTwips, heightTwips), cycle_(std::move(cycle)) {
  // TidVisa exists only with an edit time-out, so every other use tests it for null first.
  if (cycle_.editTimeout) {
    TidVisa = new ProgramTimer(this, [this] { TidVisa_Timer(); });
    TidVisa->setObjectName(QStringLiteral("TidVisa"));
  }
}

void RecordEditWindow::CmdExit_Click() {
  CloseAllChannels();
  ExitCode = QStringLiteral("H");
  ReturnToMenu();
}

// ---------------------------------------------------------------- building

void RecordEditWindow::PlaceEditButtons(int left, int top) {
  // The buttons stack downwards 495 twips apart: TaBort at top, AvBryt at top+495, OK at top+990.
  CmdBort = MakeFramedButton(this, "CmdBort", QStringLiteral("&TaBort"), left, top, colour::Red, "RamBort");
  CmdBryt = MakeFramedButton(this, "CmdBryt", QStringLiteral("&AvBryt"), left, top + 495, kTeal, "RamBryt");
  CmdKlar = MakeFramedButton(this, "CmdKlar", QStringLiteral("&OK"), left, top + 990, colour::Green, "RamKlar");
  // All three start disabled; OpenRecord and MoveToOk are what enable them.
  for (QPushButton* b : {CmdBort, CmdBryt, CmdKlar}) DisableButton(b);

  OnGotFocus(CmdKlar, [this] { CmdKlar_GotFocus(); });
  // Only with a time-out does leaving "&OK" restart the idle count.
  if (cycle_.editTimeout) OnLostFocus(CmdKlar, [] { IdleTicks = 0; });
  connect(CmdKlar, &QPushButton::clicked, this, [this] { CmdKlar_Click(); });
  OnGotFocus(CmdBort, [this] { HintDeleteRecord(cycle_.system); });
  connect(CmdBort, &QPushButton::clicked, this, [this] { CmdBort_Click(); });
  OnGotFocus(CmdBryt, [this] { HintAbortFunction(cycle_.system); });
  connect(CmdBryt, &QPushButton::clicked, this, [this] { CmdBryt_Click(); });
}

QList<QLineEdit*> RecordEditWindow::BoundFields() const {
  QList<QLineEdit*> fields;
  for (const FieldBinding& b : bindings_) fields << b.field;
  return fields;
}

// The lambdas keep the raw pointers, so `field` and `previous` must outlive the field's focus
// handlers. A single `previous` can serve every field, because it only ever holds the text of the
// field that last got the focus.
void ConnectValueField(MasterWindow* window, QLineEdit* field, QString* previous, std::function<QString()> prompt,
                       std::function<QString(QString)> format) {
  window->OnGotFocus(field, [window, field, previous, prompt] {
    window->Mf->setText(prompt());
    *previous = field->text();
    SetFieldText(field, QString());
    SetBackColour(field, colour::Yellow);
  });
  window->OnLostFocus(field, [field, previous, format] {
    // Example: a field held "12" and the user leaves it empty, so "12" goes back through `format`.
    // A typed "7" is formatted instead.
    const QString value = format(field->text().isEmpty() ? *previous : field->text());
    SetFieldText(field, value);
    // A field that was disabled while it had the focus keeps its disabled colour.
    if (field->isEnabled()) SetBackColour(field, colour::White);
  });
}

void RecordEditWindow::ConnectValueField(QLineEdit* field, std::function<QString()> prompt,
                                         std::function<QString(QString)> format) {
  brq::ConnectValueField(this, field, &PreviousText, std::move(prompt), std::move(format));
}

// ---------------------------------------------------------------- the code step

void RecordEditWindow::ConnectCodeStep(QComboBox* list, QLineEdit* field, const QString& codeWord,
                                       Handler listGotFocus, Handler fieldChange) {
  // Language_GotFocus, OpenListCode and the key handlers all use these pointers, so the code step
  // must be wired before any of them can fire.
  codeList_ = list;
  codeField_ = field;
  codeWord_ = codeWord;
  OnGotFocus(list, std::move(listGotFocus));
  // Every edit of the list's text reaches OpenListCode, which returns early while the code is
  // still partial.
  OnChange(list, [this] { OpenListCode(codeList_->currentText()); });
  OnKeyPress(list, [this](qint16& k) { CodeList_KeyPress(k); });
  WhiteWhenLeft(list);

  OnGotFocus(field, [this] { CodeField_GotFocus(); });
  OnChange(field, std::move(fieldChange));
  OnKeyPress(field, [this](qint16& k) { CodeField_KeyPress(k); });
  WhiteWhenLeft(field);
}

void RecordEditWindow::ConnectLanguageStep(QLineEdit* language, Handler change) {
  language_ = language;
  OnGotFocus(language, [this] { Language_GotFocus(); });
  OnChange(language, std::move(change));
  OnKeyPress(language, [this](qint16& k) {
    // Only Enter (13) is handled. Zeroing k swallows the key.
    if (k != 13) return;
    k = 0;
    AcceptLanguageCode();
  });
  WhiteWhenLeft(language);
}

void RecordEditWindow::Language_GotFocus() {
  // The prompt shows the valid range, for example "[0] - [3]" when LastLanguage is 3.
  Mf->setText(QStringLiteral("Ange SPRÅK-kod [0] - [") + QString::number(LastLanguage) +
              QStringLiteral("] enligt SPRÅK-rutan!"));
  AbortFlag = 0;
  EnableButton(CmdExit, colour::LightYellow);
  DisableField(codeList_);
  DisableField(codeField_);
  SetFieldText(language_, QString());
  ClearRegisterFields();
  ShowLanguages();
  SetBackColour(language_, colour::Yellow);
}

void RecordEditWindow::AcceptLanguageCode() {
  // The suppression covers the notice box and the clearing. Both exit paths zero it before moving
  // the focus, so the GotFocus handler of the field that gets the focus runs.
  ForceSuppressEvents();
  // An empty entry counts as language 0.
  if (language_->text().isEmpty()) language_->setText(QStringLiteral("0"));
  // Example: with LastLanguage 3, a typed "5" gives a non-zero result, so the notice is shown, the
  // field emptied and focused again.
  const ValidationResult r = TestNotAboveMaximum(language_->text(), QString::number(LastLanguage), QStringLiteral("N"));
  if (r.result != 0) {
    (void)Show(r.notice);
    language_->clear();
    SuppressEvents = 0;
    language_->setFocus(Qt::OtherFocusReason);
    return;
  }
  HighlightLanguage(qint16(language_->text().toShort()));
  SetBackColour(language_, colour::White);
  EnableWhite(codeList_);
  SuppressEvents = 0;
  codeList_->setFocus(Qt::OtherFocusReason);
}

ValidationResult RecordEditWindow::TestCode(const QString& code) const { return TestDigits(code); }

void RecordEditWindow::OpenListCode(const QString& text) {
  // A code is opened once it is whole (a deleted text opens nothing).
  const QString code = text.left(codeField_->maxLength());
  // Example with maxLength 4: "12" opens nothing, while "12345" is cut to "1234" and opened.
  if (code.size() < codeField_->maxLength()) return;
  const ValidationResult r = TestCode(code);
  if (r.result != 0) {
    (void)Show(r.notice);
    ClearComboText(codeList_);
    return;
  }
  // The code field receives the upper-cased code because OpenCodeRecord works from the code field,
  // not from the list.
  SetFieldText(codeField_, Cp1252Upper(code));
  OpenCodeRecord();
}

void RecordEditWindow::CodeList_KeyPress(qint16& keyAscii) {
  if (keyAscii != 13) {
    // A code typed into the list is tested as one typed into the code field;
    // a refused character does not reach the list's text.
    if (keyAscii == 8 || keyAscii == 27) return;
    // Each typed character is tested on its own. Setting keyAscii to 0 keeps a refused one out of
    // the list's text.
    const ValidationResult r = TestCode(KeyAsciiText(keyAscii));
    if (r.result != 0) {
      keyAscii = 0;
      (void)Show(r.notice);
    }
    return;
  }
  keyAscii = 0;
  // Enter on an empty list hands over to the code field.
  if (codeList_->currentText().isEmpty()) {
    codeField_->setFocus(Qt::OtherFocusReason);
    return;
  }
  OpenListCode(codeList_->currentText());
}

void RecordEditWindow::CodeField_GotFocus() {
  HintEnterData(codeWord_);
  if (cycle_.editTimeout) IdleTicks = 0;
  SetBackColour(codeList_, colour::White);
  SetBackColour(codeField_, colour::Yellow);
}

void RecordEditWindow::CodeField_KeyPress(qint16& keyAscii) {
  if (keyAscii != 13) return;
  keyAscii = 0;
  if (codeField_->text().isEmpty()) {
    codeList_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Example with maxLength 4: "12" is reported as too short, emptied and typed again.
  if (codeField_->text().size() < codeField_->maxLength()) {
    ReportFieldTooShort(codeField_->maxLength());
    SetFieldText(codeField_, QString());
    codeField_->setFocus(Qt::OtherFocusReason);
    return;
  }
  OpenCodeRecord();
}

// FillCodeList walks the keys in order, starting after prefix+' ' and using each found key as the
// next start. It stops when a read fails (result > 0) or the found key no longer starts with
// `prefix`. A blank key adds no item but still moves the walk on.
qint16 RecordEditWindow::FillCodeList(const QString& prefix, const std::function<QString()>& item) {
  codeList_->clear();
  qint16 count = 0;
  QString key = prefix + QLatin1Char(' ');
  for (;;) {
    qint16 result = 0;
    ReadNextRecord(key, cycle_.channel, kReadGreater, result);
    // Any positive result ends the walk, so a read error and the end of the file look alike here.
    if (result > 0) break;
    const QString found = CallFrame.Key;
    if (!found.startsWith(prefix)) break;
    UnpackRegisterRecord();
    if (!found.trimmed().isEmpty()) {
      codeList_->addItem(item());
      ++count;
    }
    key = found;
  }
  ClearComboText(codeList_);
  return count;
}

void RecordEditWindow::ClearRegisterFields() {
  // ClearEditState first empties the value fields under its own suppression.
  ClearEditState();
  // The key texts are emptied under the suppression; the caller's
  // suppression stands afterwards (the start-up keeps its own).
  SuppressEventsHere suppressed;
  // Both pointers are null in a window that never wired a code step.
  if (codeList_) ClearComboText(codeList_);
  if (codeField_) codeField_->clear();
}

void RecordEditWindow::ReturnToList() {
  EnableWhite(codeList_);
  codeList_->setFocus(Qt::OtherFocusReason);
}

void RecordEditWindow::OfferCodeList(qint16 count) {
  if (count > 0) {
    SetBackColour(codeList_, colour::Yellow);
    SetBackColour(codeField_, colour::White);
  } else {
    codeField_->setFocus(Qt::OtherFocusReason);
  }
}

// ---------------------------------------------------------------- the cycle

void RecordEditWindow::ClearEditState() {
  // LblTyp is optional; only some windows show it.
  if (LblTyp) {
    LblTyp->clear();
    SetBackColour(LblTyp, colour::LightGrey);
  }
  for (QPushButton* b : {CmdBort, CmdBryt, CmdKlar}) DisableButton(b);
  for (const FieldBinding& b : bindings_) DisableField(b.field);
  {
    // The fields are emptied under the suppression so their Change handlers do not run.
    SuppressEventsHere suppressed;
    for (const FieldBinding& b : bindings_) b.field->clear();
  }
  LblDatum->clear();
  if (TidVisa) TidVisa->stop();
}

void RecordEditWindow::OpenRecord(const QList<QWidget*>& keyFields) {
  // The suppression comes first: Qt moves the focus away from a field that
  // is disabled, and no handler is to see that.
  if (cycle_.editTimeout)
    ForceSuppressEvents();
  else
    SuppressEvents = 1;
  // Null entries are skipped, so a window can pass key fields it lacks.
  for (QWidget* w : keyFields)
    if (w) DisableField(w, colour::LightYellow);
  DisableButton(CmdExit);
  // While the record opens, "&AvBryt" is the only enabled edit button.
  EnableButton(CmdBryt, colour::LightRed);

  // RecordMode is 0 during the read, so CmdKlar_Click refuses a press that arrives meanwhile.
  RecordMode = 0;
  ReadCodeRecord(RecordMode);
  // For a new record (mode 1) the method returns here: "&TaBort" and "&OK" stay off and the
  // time-out is not started. MoveToOk is what enables "&OK" then.
  if (RecordMode != 2) return;
  if (TidVisa) TidVisa->start();
  for (const FieldBinding& b : bindings_) b.field->setText(b.read());
  LblDatum->setText(CurrentRegister.Datum);
  EnableButton(CmdBort, kDeleteRed);
  EnableButton(CmdKlar, colour::LightGreen);
}

void RecordEditWindow::ReadCodeRecord(qint16& mode) {
  qint16 result = 1;
  ReadRecord(RecordKey(), cycle_.channel, kLock, kQuiet, result);
  // Only a result of 0 counts as found. Any other value yields a blank record and NYSKAPA.
  const bool found = result == 0;
  if (found)
    UnpackRegisterRecord();
  else
    ClearRegisterRecord();
  if (LblTyp) {
    LblTyp->setText(found ? QStringLiteral("EDITERA") : QStringLiteral("NYSKAPA"));
    SetBackColour(LblTyp, found ? colour::Green : colour::Red);
  }
  mode = found ? 2 : 1;
}

void RecordEditWindow::MoveToOk() {
  EnableButton(CmdKlar, colour::LightGreen);
  CmdKlar->setFocus(Qt::OtherFocusReason);
}

void RecordEditWindow::CmdKlar_GotFocus() {
  if (RefuseWrite()) return;
  HintConfirmRecord(RecordMode == 1 ? QStringLiteral("NYSKAPA") : QStringLiteral("UPPDATERA"), cycle_.system);
}

void RecordEditWindow::CmdKlar_Click() {
  // The field was left before the press reached here (a mnemonic takes the
  // focus first, as a click does); the guard of "&OK" is asked again.
  if (!CmdKlar->isEnabled() || RecordMode == 0) return;
  if (RefuseWrite()) return;

  // Disabling AvBryt and OK before the write keeps a second press from starting another write or a
  // release.
  EnterBusyMode();
  DisableButton(CmdBryt);
  DisableButton(CmdKlar);
  qint16 result = 0;
  // The result is not checked; the list comes back either way.
  WriteCodeRecord(RecordMode, result);  // a failure has shown its message
  SuppressEvents = 0;
  ReturnToList();
}

void RecordEditWindow::WriteCodeRecord(qint16 mode, qint16& result) {
  RefreshDateTime();
  // The bindings write first, so the Signatur and Datum stamps below override any field bound to
  // them. CompleteRecord then fills the rest before packing.
  for (const FieldBinding& b : bindings_) b.write(b.field->text());
  CurrentRegister.Signatur = UserSign;
  CurrentRegister.Datum = TodayYmd;
  CompleteRecord();
  PackRegisterRecord();
  WriteRecord(RecordKey(), cycle_.channel, mode, kWarnMissing, result);
  if (cycle_.editTimeout && result <= 0) UnpackRegisterRecord();
}

void RecordEditWindow::CmdBort_Click() {
  if (RefuseDelete()) return;
  AskDeleteRecord(DeleteQuestionCode(), cycle_.deleteWord);
  // DialogAnswer is set by AskDeleteRecord's box.
  if (DialogAnswer != AnswerJa) {  // only Ja deletes; the record stays open
    DeleteKept();
    CmdKlar->setFocus(Qt::OtherFocusReason);
    return;
  }
  qint16 result = 0;
  // The result is not checked, and ReturnToList runs either way.
  DeleteRecord(RecordKey(), cycle_.channel, kWarnMissing, result);
  ReturnToList();
}

void RecordEditWindow::CmdBryt_Click() {
  LeaveBusyMode();
  // When the window went back to an earlier key step, no record is open and nothing is unlocked.
  if (CancelToKeyStep()) return;
  qint16 result = 0;
  // This releases the lock ReadCodeRecord took.
  UnlockRecord(RecordKey(), cycle_.channel, result);
  ReturnToList();
}

void RecordEditWindow::TidVisa_Timer() {
  if (!TidVisa || !TidVisa->isActive() || !TickMayRun()) return;
  // Example with IdleLimit 60: the label counts 60 down to 0 over 61 ticks, and the next tick, at
  // IdleTicks 61, releases the record through "&AvBryt".
  if (IdleTicks > IdleLimit) {
    CmdBryt_Click();
    return;
  }
  LblTiden->setText(QString::number(IdleLimit - IdleTicks));
  ++IdleTicks;
  YieldToUi();
}

}  // namespace brq
