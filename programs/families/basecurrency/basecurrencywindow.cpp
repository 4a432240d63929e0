/*
 * Builds and runs the window that keeps the single base-currency record under the key VK00. The
 * user picks a two-letter code, which is accepted only when its currency record in the VK table
 * has the rate 1, and OK writes that code. Load runs a startup plan that opens the files, reads
 * the sign record and the base record, and fills the fields when the read reports state 2.
 * acceptedCodes_ and lastAccepted_ hold the codes found valid in this session, and RefuseWrite
 * checks them again before OK may write. Writing, closing and the cycle's return to the list all
 * end the program.
 */
#include "programs/families/basecurrency/basecurrencywindow.h"

#include <QFrame>
#include <QPainter>
#include <QPixmap>

#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/qcp1252.h"
#include "platform/urlopen.h"
#include "sub/messages.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "sub/spartblt.h"
#include "sub/states.h"
#include "sub/validators.h"
#include "sub/vbnum.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "template/programapp.h"
#include "template/screenshot.h"
#include "template/standardstartup.h"

namespace brq {

namespace {

// The window's design size in twips, the same unit as the positions and sizes given to MakeLabel
// and Place below.
constexpr int kWidth = 7665;
constexpr int kHeight = 6285;

// The base record's own key. A currency's record key is the table prefix plus its code: "VK" +
// "SE" gives "VKSE".
const QString kBaseKey = QStringLiteral("VK00");
const QString kCurrencyTable = QStringLiteral("VK");
// The bank's public page of today's exchange rates.
const QString kRatesPage = QStringLiteral("https://seb.se/bors-och-finans/valutor/valutakurser");

// Edit-cycle settings that differ from the defaults only in the channel they use.
EditCycleSettings BaseCycle() {
  EditCycleSettings cycle;
  cycle.channel = kDataChannel;
  return cycle;
}

// The picture beside "&Kurser": a few currency signs on the button's colour.
QPixmap CurrencyPicture() {
  // Drawn at 158×62 pixels; Image1 scales it to fit its own box.
  QPixmap picture(158, 62);
  picture.fill(VbColour(colour::ButtonBlue));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(VbColour(colour::Navy), 3));
  p.drawRoundedRect(QRectF(2, 2, 154, 58), 8, 8);
  QFont f = SystemFont(QStringLiteral("Calibri"), 20, true);
  f.setPixelSize(34);
  p.setFont(f);
  p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("€ $ £"));
  return picture;
}

}  // namespace

BaseCurrencyWindow::BaseCurrencyWindow()
    : RecordEditWindow(QStringLiteral("BRQV0101"), kWidth, kHeight, BaseCycle()) {
  BuildWindow();
  ConnectHandlers();
}

// ------------------------------------------------------------------ layout

void BaseCurrencyWindow::BuildWindow() {
  // The heading spans the whole width. BrqData is created after it, so BrqData is drawn on top at
  // the heading's right end.
  RubText = MakeLabel(this, "RubText", QStringLiteral(" Vårda GrundValutaKoden!"), 0, 0, kWidth + 5, 420);
  RubText->setFont(SystemFont(QStringLiteral("Calibri"), 14.25, true));
  RubText->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(RubText, colour::Red);
  SetForeColour(RubText, colour::White);

  BrqData = MakeLabel(this, "BrqData", QString(), 6795, 0, 555, 420);
  BrqData->setFont(SystemFont(QStringLiteral("Arial"), 14.25, true));
  BrqData->setAlignment(Qt::AlignCenter);
  BrqData->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(BrqData, colour::Red);
  SetForeColour(BrqData, colour::WindowGrey);
  PlaceHelpButton(7380, 45);

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Frame1"));
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  Place(frame, 45, 450, kWidth - 90, 1095);
  SetBackColour(frame, colour::PanelGrey);
  SetForeColour(MakeLabel(frame, "Frame1Caption", QStringLiteral("Notera"), 90, 0), colour::NoteGrey);
  const QString notes[] = {
      QStringLiteral("Registrering av GrundValutan avser den vilken alla andra ValutaKurser är angivna i relation "
                     "till och endast en GurndValuta kan registreras!"),
      QStringLiteral("Den registrerade GrundValutan gäller för VENK-applikationens samtliga ingående och "
                     "installerade SystemPrefix oberoende FöretagsIdentitet.")};
  const char* noteNames[] = {"Label0", "Label3"};
  // Two notes stacked 435 twips apart inside the frame, with tops at 210 and 645.
  for (int i = 0; i < 2; ++i) {
    QLabel* note = MakeLabel(frame, noteNames[i], notes[i], 90, 210 + i * 435, kWidth - 270, 420);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetForeColour(note, colour::NoteGrey);
  }

  QLabel* label8 = MakeLabel(this, "Label8",
                             QStringLiteral("Ändra aldrig denna GrundValuta sedan ekonomiska uppgifter lagrats via "
                                            "de övriga berör- da SystemPrefixen!"),
                             45, 1620, kWidth - 90, 420);
  label8->setWordWrap(true);
  SetForeColour(label8, colour::Red);
  QLabel* label9 =
      MakeLabel(this, "Label9",
                QStringLiteral("Om GrundValutan ändras så kommer alla ekonomsika uppgifter att vara felaktiga!"), 45,
                2085, kWidth - 90, 240);
  SetForeColour(label9, colour::Navy);

  HlpText1 = MakeLabel(this, "HlpText1", QStringLiteral("Tryck KurserKnappen för information om aktuella ValutaKurser!"),
                       45, 2520, 4905, 420);
  HlpText1->setWordWrap(true);
  HlpText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetForeColour(HlpText1, colour::Navy);
  Image1 = MakeLabel(this, "Image1", QString(), 5010, 2475, 1185, 465);
  Image1->setScaledContents(true);
  Image1->setPixmap(CurrencyPicture());
  CmdKurs = MakeFramedButton(this, "CmdKurs", QStringLiteral("&Kurser"), 6345, 2520, colour::Navy, "RamKurs");

  // The note on the rate 1, joined to the code field by two grey lines.
  QLabel* label6 =
      MakeLabel(this, "Label6",
                QStringLiteral("Denna GrundValuta måste ha tilldelats 1.000 som kurs via det anropande programmet!"),
                1215, 3150, 4905, 420);
  label6->setWordWrap(true);
  // Draws a one-pixel grey rule whose longer side chooses its direction, so Line1 (390×30) is
  // horizontal and Line2 (30×630) is vertical.
  auto line = [this](const char* name, int left, int top, int width, int height) {
    auto* l = new QFrame(this);
    l->setObjectName(QLatin1String(name));
    l->setFrameStyle(QFrame::Plain | (width > height ? QFrame::HLine : QFrame::VLine));
    l->setLineWidth(1);
    SetForeColour(l, colour::NoteGrey);
    Place(l, left, top, width, height);
  };
  line("Line1", 825, 3345, 390, 30);
  line("Line2", 810, 3345, 30, 630);

  const QFont fieldFont = SystemFont(QStringLiteral("Courier New"), 12, true);
  MakeLabel(this, "Label4", QStringLiteral("Nr"), 45, 3990);
  LblVkod = MakeBorderedBox(this, QStringLiteral("LblVkod"), colour::PanelGrey, 45, 4200, 450, 330, fieldFont);
  LblVkod->setAlignment(Qt::AlignCenter);
  MakeLabel(this, "Label2", QStringLiteral("Landskod"), 585, 3990);
  TxtVkod = MakeField(this, "TxtVkod", 2, 585, 4215, 480, false);
  TxtVkod->setFont(fieldFont);
  MakeLabel(this, "Label5", QStringLiteral("Land:"), 1620, 3990);
  TxtLand = MakeField(this, "TxtLand", 20, 1620, 4215, 3120, false);
  TxtLand->setFont(fieldFont);
  SetForeColour(MakeLabel(this, "Label7", QStringLiteral("(EU=EUR)"), 4830, 4260), colour::NoteGrey);
  // The code edits the record's D3 and the name edits its Text. Load and LookUpBaseCurrency copy
  // these same fields back into the boxes.
  BindField(TxtVkod, &RegisterRecord::D3);
  BindField(TxtLand, &RegisterRecord::Text);

  CmdKlar = MakeFramedButton(this, "CmdKlar", QStringLiteral("&OK"), 6345, 4260, colour::Green, "RamKlar",
                             SystemFont(QStringLiteral("Calibri"), 9.75, true));
  MakeFramedButton(this, "CmdExit", QStringLiteral("ST&ÄNG"), 6345, 4755, colour::Teal, "RamExit", ButtonFont(),
                   CmdExit);

  LblXfile = MakeLabel(this, "LblXfile", QString(), 45, 5670, 3165, 240);
  LblXfile->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblXfile, colour::PanelGrey);
  SetForeColour(LblXfile, colour::NoteGrey);

  // The message band and its text. Mb is lowered and Mf raised, so the text is drawn above the
  // band.
  Place(Mb, 45, 5985, kWidth - 90, 285);
  Place(Mf, 105, 6030, kWidth - 210, 210);
  Mb->lower();
  Mf->raise();

  // Tab order runs code, name, OK, close, rates, help; each setTabOrder call links one
  // neighbouring pair.
  const QList<QWidget*> order = {TxtVkod, TxtLand, CmdKlar, CmdExit, CmdKurs, CmdHelp};
  for (int i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
  for (QLabel* l : findChildren<QLabel*>()) l->setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------- handlers

void BaseCurrencyWindow::ConnectHandlers() {
  // The code field: its earlier value is kept on entry (the own country
  // "SE" when there was none) and comes back when it is left empty.
  ConnectValueField(
      TxtVkod, [] { return QStringLiteral("Ange LANDSKOD eller [ENTER] för [00] till GRUND-valutan!"); },
      [](QString value) { return value; });
  OnGotFocus(TxtVkod, [this] { TxtVkod_GotFocus(); });
  // Every edit is checked, and a second accepted letter starts the lookup at once, without Enter.
  OnChange(TxtVkod, [this] { CheckBaseCurrencyKeys(); });
  OnKeyPress(TxtVkod, [this](qint16& k) { TxtVkod_KeyPress(k); });

  ConnectValueField(
      TxtLand,
      [this] { return QStringLiteral("Ange LAND eller [ENTER] för '") + TxtVkod->text() +
                      QStringLiteral("' gällande LANDS-kod!"); },
      [this](QString value) {
        (void)Show(PadAfterBlanks(value, qint16(TxtLand->maxLength())));
        // The name is kept in upper case.
        return Cp1252Upper(value);
      });
  // Each visit to the name field starts with no accepted name, so if the first character is
  // refused the field is left empty.
  OnGotFocus(TxtLand, [this] { acceptedName_.clear(); });
  OnChange(TxtLand, [this] { CheckBaseCountryNameKeys(); });
  // Enter in the name field is swallowed (set to 0) and moves on to OK instead.
  OnKeyPress(TxtLand, [this](qint16& k) {
    if (k != 13) return;
    k = 0;
    MoveToOk();
  });

  FixedPrompt(CmdKurs, QStringLiteral("Tryck [KURSER] för ANROP av SEB för VALUTA-kurser!"));
  connect(CmdKurs, &QPushButton::clicked, this, [this] { CmdKurs_Click(); });
  OnGotFocus(CmdKlar, [this] { CmdKlar_GotFocus(); });
  connect(CmdKlar, &QPushButton::clicked, this, [this] { CmdKlar_Click(); });
  // Reaching the close button turns the rates button on again, since the code field turned it off.
  OnGotFocus(CmdExit, [this] {
    HintCloseButton();
    EnableButton(CmdKurs, colour::ButtonBlue);
  });
  SetCancelButton(CmdExit);
}

// ---------------------------------------------------------------- start-up

bool BaseCurrencyWindow::Load() {
  StartupPlan plan;
  plan.resetFields = [this] { InitRegisterForm(); };
  plan.steps.push_back(OpenRegisterFilesStep(LblXfile));
  plan.steps.push_back(ReadSignRecordStep());
  // Reads the base record and leaves its state in BaseRecordState, which the finish step and OK's
  // hint use.
  plan.steps.push_back({QStringLiteral("ReadBaseCurrencyRecord"), [this](qint16&) {
                          ReadBaseCurrencyRecord(BaseRecordState);
                        }});
  plan.steps.push_back(HelpTextGreyStep({HlpText1}));
  plan.finish = [this] {
    if (BaseRecordState == 2) {
      {
        // The fields are filled with events suppressed, so the change handlers run no lookup while
        // the stored values go in.
        SuppressEventsHere suppressed;
        TxtVkod->setText(CurrentRegister.D3.str().left(2));
        TxtLand->setText(CurrentRegister.Text.str().left(20));
      }
      const QString stored = TxtVkod->text();
      // A stored code counts as accepted only when it has two non-blank characters, so OK can
      // write it back unchanged.
      if (stored.trimmed().size() == 2) {
        acceptedCodes_.insert(stored);
        lastAccepted_ = stored;
      }
      EnableWhite(TxtVkod);
      EnableWhite(TxtLand);
      EnableButton(CmdKurs, colour::ButtonBlue);
      EnableButton(CmdKlar, colour::LightGreen);
      // Events are turned on before focus moves, so OK's focus handler runs its checks.
      SuppressEvents = 0;
      CmdKlar->setFocus(Qt::OtherFocusReason);
    } else {
      {
        // No base record: both fields start empty and only the code field is enabled.
        SuppressEventsHere suppressed;
        TxtVkod->clear();
        TxtLand->clear();
      }
      EnableWhite(TxtVkod);
      SuppressEvents = 0;
      TxtVkod->setFocus(Qt::OtherFocusReason);
    }
  };
  const bool started = RunStartup(plan);
  // A screenshot is saved only when the startup succeeded.
  if (started) SaveScreenshotWhenAsked(this);
  return started;
}

// The state before startup: every field and button is off and the number box shows 00.
// RunStartup's finish step turns on what applies.
void BaseCurrencyWindow::InitRegisterForm() {
  BrqData->setText(kCurrencyTable);
  DisableButton(CmdKurs);
  DisableButton(CmdKlar);
  DisableField(TxtVkod);
  DisableField(TxtLand);
  LblVkod->setText(QStringLiteral("00"));
}

// ---------------------------------------------------------------- the code

void BaseCurrencyWindow::TxtVkod_GotFocus() {
  // After the common part: the text is kept and the field emptied.
  if (PreviousText.trimmed().isEmpty()) PreviousText = QStringLiteral("SE");
  // Rates and OK stay off until a code is accepted again.
  DisableButton(CmdKurs);
  DisableButton(CmdKlar);
}

void BaseCurrencyWindow::CheckBaseCurrencyKeys() {
  // Only letters pass. At two letters the code is upper-cased and looked up, so typing "s" then
  // "e" reads "VKSE".
  if (CheckFieldCharacters(TxtVkod, TestLetters) != 0) return;
  if (TxtVkod->text().size() != 2) return;
  SetFieldText(TxtVkod, Cp1252Upper(TxtVkod->text()));
  LookUpBaseCurrency();
}

void BaseCurrencyWindow::TxtVkod_KeyPress(qint16& keyAscii) {
  if (keyAscii != 13) return;
  keyAscii = 0;
  // Enter on an empty field brings back the earlier code (SE when there was none). Any length
  // other than 2 empties the field so the user starts over.
  if (TxtVkod->text().isEmpty()) SetFieldText(TxtVkod, PreviousText);
  if (TxtVkod->text().size() == 2) {
    LookUpBaseCurrency();
    return;
  }
  SetFieldText(TxtVkod, QString());
  TxtVkod->setFocus(Qt::OtherFocusReason);
}

void BaseCurrencyWindow::LookUpBaseCurrency() {
  // Events stay suppressed while both fields are rewritten, so their change handlers do not run
  // again.
  ForceSuppressEvents();
  const QString code = Cp1252Upper(TxtVkod->text());
  // A country refused here leaves the name field as it was.
  const QString nameBefore = TxtLand->text();
  qint16 result = 1;
  // Reads, for example, "VKSE" on the data channel; only a result of 0 counts as found.
  ReadRecord(kCurrencyTable + code, kDataChannel, kLock, kWarnMissing, result);
  bool accepted = false;
  if (result == 0) {
    UnpackRegisterRecord();
    TxtLand->setText(CurrentRegister.Text.str().left(20));
    SetBackColour(TxtVkod, colour::White);
    // Only a record whose D1 reads as exactly 1 is accepted: "1.000" passes and "10.50" does not.
    accepted = Val(CurrentRegister.D1.str()) == Decimal::FromInt(1);
    if (!accepted)
      ShowMessage(QStringLiteral("Angiven VALUTA-kod: ") + code + QStringLiteral(" har EJ tillåten VALUTA-kurs!"),
                  KindWarning);
  }
  if (accepted) {
    TxtVkod->setText(code);
    acceptedCodes_.insert(code);
    lastAccepted_ = code;
    EnableButton(CmdKlar, colour::LightGreen);
    SuppressEvents = 0;
    CmdKlar->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Refused or missing: the name goes back to what it was, the code is emptied and focus returns
  // to the code field.
  TxtLand->setText(nameBefore);
  TxtVkod->clear();
  SuppressEvents = 0;
  TxtVkod->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- the name

void BaseCurrencyWindow::CheckBaseCountryNameKeys() {
  const QString text = TxtLand->text();
  const ValidationResult r = TestLetters(text);
  if (r.result != 0) {
    (void)Show(r.notice);
    // The character (or pasted text) that was refused goes again.
    SetFieldText(TxtLand, acceptedName_);
    TxtLand->setCursorPosition(int(TxtLand->text().size()));
    return;
  }
  acceptedName_ = text;
  // A full name (maxLength 20 characters) moves on to OK without Enter.
  if (text.size() == TxtLand->maxLength()) MoveToOk();
}

// ---------------------------------------------------------------- buttons

void BaseCurrencyWindow::CmdKurs_Click() {
  // Opens the rates page, then sends focus to OK when it is on, otherwise to help.
  OpenUrl(kRatesPage);
  if (CmdKlar->isEnabled())
    CmdKlar->setFocus(Qt::OtherFocusReason);
  else if (CmdHelp->isEnabled())
    CmdHelp->setFocus(Qt::OtherFocusReason);
}

bool BaseCurrencyWindow::CodeMayBeWritten(const QString& code) const {
  // Exactly two characters with no leading or trailing blank, and accepted by a lookup or by the
  // stored record. "SE" passes only after its lookup accepted it; "S " never passes.
  return code.size() == 2 && code.trimmed().size() == 2 && acceptedCodes_.contains(code);
}

// True when OK must not write, after focus has moved to whatever needs fixing. False when the code
// and the name are both ready.
bool BaseCurrencyWindow::RefuseWrite() {
  if (!CodeMayBeWritten(TxtVkod->text())) {
    // Back to the last code that may be written, for the user to confirm
    // with Enter or to replace.
    DisableButton(CmdKlar);
    // lastAccepted_ is empty when no code has been accepted yet, and then the field is emptied.
    SetFieldText(TxtVkod, lastAccepted_);
    EnableWhite(TxtVkod);
    TxtVkod->setFocus(Qt::OtherFocusReason);
    return true;
  }
  if (TxtLand->text().trimmed().isEmpty()) {
    // A currency record without a name: the name is typed here.
    if (!TxtLand->isEnabled()) EnableWhite(TxtLand);
    TxtLand->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

void BaseCurrencyWindow::CmdKlar_GotFocus() {
  if (RefuseWrite()) return;
  HintConfirmRecord(BaseRecordState == 1 ? QStringLiteral("NYSKAPA") : QStringLiteral("UPPDATERA"),
                    QStringLiteral("BRQ"));
  EnableButton(CmdKurs, colour::ButtonBlue);
}

void BaseCurrencyWindow::CmdKlar_Click() {
  // writing_ is never cleared here, so only the first click writes.
  if (writing_) return;
  if (!CmdKlar->isEnabled() || RefuseWrite()) return;  // the guard asked again
  writing_ = true;
  EnterBusyMode();
  DisableButton(CmdKurs);
  DisableButton(CmdKlar);
  // BaseRecordState is read again just before it is passed to WriteCodeRecord.
  ReadBaseCurrencyRecord(BaseRecordState);
  qint16 result = 0;
  WriteCodeRecord(BaseRecordState, result);  // a failure has shown its message
  // Whether the write succeeded or not, every channel is then closed and the program ends.
  CmdExit_Click();
}

void BaseCurrencyWindow::CmdExit_Click() {
  CloseAllChannels();
  TerminateProgram();
}

// ---------------------------------------------------------------- the cycle's hooks

QString BaseCurrencyWindow::RecordKey() const { return kBaseKey; }

// The delete question names the number box's text, "00" after InitRegisterForm.
QString BaseCurrencyWindow::DeleteQuestionCode() const { return LblVkod->text(); }

// VK00 is written once and the program ends: there is no list to return to.
void BaseCurrencyWindow::ReturnToList() { CmdExit_Click(); }

// Fills D2 with three blanks when the cycle completes the record.
void BaseCurrencyWindow::CompleteRecord() { CurrentRegister.D2 = QString(3, QLatin1Char(' ')); }

int RunBaseCurrencyProgram(int argc, char** argv) {
  ProgramApplication app(argc, argv);
  BaseCurrencyWindow window;
  // The window is built and loaded before the event loop starts.
  window.Load();
  return app.exec();
}

}  // namespace brq
