#include "programs/families/register/registerwindow.h"

#include <QApplication>

#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/qcp1252.h"
#include "sub/helpclose.h"
#include "sub/language.h"
#include "sub/notice.h"
#include "sub/progload.h"
#include "sub/question.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "sub/sparhtdm.h"
#include "sub/spartblt.h"
#include "sub/testhtdm.h"
#include "sub/validators.h"
#include "template/programapp.h"
#include "template/screenshot.h"

namespace brq {

namespace {

// The window's design, in twips, is that of the model register (7575 x 6285);
// a taller window gives its notes frame the extra height and moves everything
// under the frame down, a narrower one moves the right-hand column left.
constexpr int kModelWidth = 7575;
constexpr int kModelHeight = 6285;

constexpr std::uint32_t kFrameGrey = 0xE0E0E0;
constexpr std::uint32_t kNoteText = 0x808080;
constexpr std::uint32_t kCodeBoxGrey = 0xC0C0C0;
constexpr std::uint32_t kDeleteRed = 0x8080FF;
constexpr std::uint32_t kTeal = 0x808000;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kTimeText = 0x808080;

void Place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width = 0,
                  int height = 0) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setTextFormat(Qt::PlainText);
  l->setFont(LabelFont());
  l->setText(text);
  if (width > 0) {
    Place(l, left, top, width, height);
  } else {
    l->adjustSize();
    l->move(TwipsToPixels(left), TwipsToPixels(top));
  }
  return l;
}

// A caption whose text would run past `rightPx` (into the next control, or
// past the end of its own field) moves left so that it ends there.
void EndCaptionBy(QLabel* caption, int rightPx) {
  if (caption->x() + caption->width() > rightPx) caption->move(rightPx - caption->width(), caption->y());
}

QLineEdit* MakeField(QWidget* parent, const char* name, int maxLength, int left, int top, int width, bool small) {
  auto* f = new QLineEdit(parent);
  f->setObjectName(QLatin1String(name));
  f->setMaxLength(maxLength);
  f->setFont(small ? SmallFieldFont() : FieldFont());
  f->setFrame(true);
  Place(f, left, top, width, 300);
  f->setEnabled(false);
  SetBackColour(f, colour::LightGrey);
  return f;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                        std::uint32_t frameColour, const char* frameName) {
  auto* frame = new QLabel(parent);
  frame->setObjectName(QLatin1String(frameName));
  Place(frame, left - 45, top - 45, 1275, 465);
  SetBackColour(frame, frameColour);
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  b->setFont(ButtonFont());
  b->setFlat(false);
  Place(b, left, top, 1185, 375);
  return b;
}

}  // namespace

RegisterWindow::RegisterWindow(const RegisterSettings& settings)
    : MasterWindow(settings.program, settings.widthTwips, settings.heightTwips), settings_(settings) {
  BuildWindow();
  ConnectHandlers();
}

// ------------------------------------------------------------------ layout

void RegisterWindow::BuildWindow() {
  const RegisterSettings& s = settings_;
  const int dx = s.widthTwips - kModelWidth;   // the right-hand column
  const int dy = s.heightTwips - kModelHeight;  // everything under the notes frame
  const int right = s.widthTwips;

  RubText = MakeLabel(this, "RubText", s.title, 0, 0, right + 5, 420);
  RubText->setFont(SystemFont(QStringLiteral("Calibri"), 14.25, true));
  RubText->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(RubText, colour::Red);
  SetForeColour(RubText, colour::White);

  BrqData = MakeLabel(this, "BrqData", QString(), 6705 + dx, 0, 555, 420);
  BrqData->setFont(SystemFont(QStringLiteral("Arial"), 14.25, true));
  // A three-letter table code is wider than the box: the box grows to the left.
  const int codeWidth = BrqData->fontMetrics().horizontalAdvance(s.tableCode) + TwipsToPixels(120);
  if (codeWidth > BrqData->width())
    BrqData->setGeometry(BrqData->x() + BrqData->width() - codeWidth, BrqData->y(), codeWidth, BrqData->height());
  BrqData->setAlignment(Qt::AlignCenter);
  BrqData->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(BrqData, colour::Red);
  SetForeColour(BrqData, kCodeBoxGrey);

  PlaceHelpButton(7290 + dx, 45);

  // Notes.
  Frame1 = new QFrame(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Place(Frame1, 45, 450, right - 90, 735 + dy + s.notesExtraTwips);
  SetBackColour(Frame1, kFrameGrey);
  auto* frameCaption = MakeLabel(Frame1, "Frame1Caption", QStringLiteral("Notera"), 90, 0);
  SetForeColour(frameCaption, kNoteText);
  const int noteTop = 195;
  const int noteHeight = (735 + dy + s.notesExtraTwips - noteTop - 45) / int(qMax<qsizetype>(1, s.notes.size()));
  for (int i = 0; i < s.notes.size(); ++i) {
    const QByteArray name = "Label0" + QByteArray::number(i);
    QLabel* note = MakeLabel(Frame1, i == 0 ? "Label0" : name.constData(), s.notes.at(i), 90,
                             noteTop + i * noteHeight, right - 270, noteHeight);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetForeColour(note, kNoteText);
  }

  const int top = dy + s.notesExtraTwips;  // the key fields, the list and the language panel
  const int y = dy;                         // the value row, the buttons and the status line
  if (s.hasLanguage) {
    Label4 = MakeLabel(this, "Label4", s.languageCaption, 45, 1305 + top);
    TxtSkod = MakeField(this, "TxtSkod", 1, 1170, 1260 + top, 255, true);
    if (s.languageCentred) TxtSkod->setAlignment(Qt::AlignCenter);
  }
  LblDatum = MakeLabel(this, "LblDatum", QString(), 3780 + dx, 1260 + top, 1140, 240);
  LblDatum->setAlignment(Qt::AlignCenter);
  LblDatum->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblDatum, kFrameGrey);
  LblIndex = MakeLabel(this, "LblIndex", QString(), 4950 + dx, 1260 + top, 330, 240);
  LblIndex->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LblIndex->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblIndex, kCodeBoxGrey);
  Label1 = MakeLabel(this, "Label1", s.listCaption, 2610, 1395 + top);
  EndCaptionBy(Label1, LblDatum->x() - TwipsToPixels(60));
  if (s.typeLabel) {
    Label14 = MakeLabel(this, "Label14", QStringLiteral("Typ:"), 3825 + dx, 1575 + top);
    LblTyp = MakeLabel(this, "LblTyp", QString(), 4275 + dx, 1575 + top, 1005, 240);
    LblTyp->setAlignment(Qt::AlignCenter);
    LblTyp->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetBackColour(LblTyp, colour::LightGrey);
    SetForeColour(LblTyp, colour::White);
  }

  CboData = new QComboBox(this);
  CboData->setObjectName(QStringLiteral("CboData"));
  CboData->setEditable(true);
  CboData->setInsertPolicy(QComboBox::NoInsert);
  CboData->setFont(FieldFont());
  Place(CboData, 45, 1620 + top, 3670, 360);
  CboData->setEnabled(false);
  SetBackColour(CboData, colour::LightGrey);

  HlpText1 = MakeLabel(this, "HlpText1", s.helpText, 45, 2025 + top, 3225, 630);
  HlpText1->setWordWrap(true);
  HlpText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  HlpText1->resize(HlpText1->width(), qMax(HlpText1->height(), HlpText1->heightForWidth(HlpText1->width())));
  SetForeColour(HlpText1, s.helpColour);

  if (s.hasLanguage) {
    auto* box = MakeLabel(this, "Label9", QString(), 5355 + dx, 1260 + top, 2175, 2670);
    SetBackColour(box, kFrameGrey);
    MakeLabel(this, "Label8", QStringLiteral("Kod Språk"), 5445 + dx, 1350 + top);
    PlaceLanguagePanel(5445 + dx, 1575 + top, 1725);
  }

  if (s.piecesField) {
    auto* frame2 = new QFrame(this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    frame2->setFrameStyle(QFrame::Box | QFrame::Plain);
    Place(frame2, 3960, 4005 + y, 2220, 1635);
    MakeLabel(frame2, "Frame2Caption", QStringLiteral("Kodvärden"), 90, 0);
    QLabel* digits = MakeLabel(frame2, "Label6", QStringLiteral("1\n2\n4"), 90, 240, 200, 700);
    digits->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetForeColour(digits, kBlue);
    // One meaning a line, beside its digit.
    QLabel* meaning = MakeLabel(frame2, "Label3", QStringLiteral("= Fullpaket\n= Halvpaket\n= Kvartspaket"), 330, 240,
                                1800, 700);
    meaning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel* note = MakeLabel(frame2, "Label5", QStringLiteral("Via angiven kod redu- ceras VirkesPaketens antal bitar per paket"),
                             90, 960, 2040, 630);
    note->setWordWrap(true);
  }

  Label7 = MakeLabel(this, "Label7", s.allowedCodes, 45, 4680 + y, s.piecesField ? 3870 : 6165, 420);
  Label7->setWordWrap(true);
  Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetForeColour(Label7, kNoteText);

  // The value row.
  const int rowTop = 5355 + y;
  const int captionTop = 5130 + y;
  Label2 = MakeLabel(this, "Label2", s.codeCaption, 45, captionTop);
  TxtData = MakeField(this, "TxtData", 1, 45, rowTop, 255, true);
  if (s.codeCentred) TxtData->setAlignment(Qt::AlignCenter);
  int textLeft = 405;
  if (s.rateField) {
    Label12 = MakeLabel(this, "Label12", s.rateCaption, 405, captionTop);
    TxtSats = MakeField(this, "TxtSats", 5, 405, rowTop, 870, false);
    // The rate caption is wider than its field: the text field and its
    // caption start after it.
    textLeft = qMax(1335, PixelsToTwips(Label12->x() + Label12->width()) + 120);
  }
  Label11 = MakeLabel(this, "Label11", s.textCaption, s.rateField ? textLeft : 2835, captionTop);
  TxtText = MakeField(this, "TxtText", 20, textLeft, rowTop, 3120, false);
  EndCaptionBy(Label11, TxtText->x() + TxtText->width());
  if (s.piecesField) {
    Label13 = MakeLabel(this, "Label13", s.piecesCaption, 3575, captionTop);
    TxtAkod = MakeField(this, "TxtAkod", 1, 3600, rowTop, 255, true);
    TxtAkod->setAlignment(Qt::AlignCenter);
  }
  LblXfile = MakeLabel(this, "LblXfile", QString(), 45, 5715 + y, 3165, 240);
  LblXfile->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblXfile, kFrameGrey);
  SetForeColour(LblXfile, kNoteText);

  // The buttons, each on its coloured frame.
  CmdBort = MakeButton(this, "CmdBort", QStringLiteral("&TaBort"), 6300 + dx, 4050 + y, colour::Red, "RamBort");
  CmdBryt = MakeButton(this, "CmdBryt", QStringLiteral("&AvBryt"), 6300 + dx, 4545 + y, kTeal, "RamBryt");
  CmdKlar = MakeButton(this, "CmdKlar", QStringLiteral("&OK"), 6300 + dx, 5040 + y, colour::Green, "RamKlar");
  CmdKlar->setFont(SystemFont(QStringLiteral("Calibri"), 9.75, true));
  auto* ramMeny = new QLabel(this);
  ramMeny->setObjectName(QStringLiteral("RamMeny"));
  Place(ramMeny, 6255 + dx, 5490 + y, 1275, 465);
  SetBackColour(ramMeny, kTeal);
  CmdExit->setText(QStringLiteral("MEN&YN"));
  Place(CmdExit, 6300 + dx, 5535 + y, 1185, 375);
  CmdExit->raise();
  for (QPushButton* b : {CmdBort, CmdBryt, CmdKlar}) DisableButton(b);

  // The status line, with the seconds left at its right end.
  const int lineWidth = right - 90;
  Place(Mb, 45, 5985 + y, lineWidth, 285);
  int textWidth = lineWidth - 120;
  if (s.editTimeout) {
    LblTiden = MakeLabel(this, "LblTiden", QString(), 45 + lineWidth - 615, 5985 + y, 615, 285);
    LblTiden->setFont(FieldFont());
    LblTiden->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblTiden->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetBackColour(LblTiden, kFrameGrey);
    SetForeColour(LblTiden, kTimeText);
    textWidth -= 615;
    TidVisa = new ProgramTimer(this, [this] { TidVisa_Timer(); });
    TidVisa->setObjectName(QStringLiteral("TidVisa"));
  }
  Place(Mf, 105, 6030 + y, textWidth, 210);
  Mb->lower();
  Mf->raise();

  // Tab order: the key fields, the value fields, the buttons.
  QList<QWidget*> order;
  if (TxtSkod) order << TxtSkod;
  order << CboData << TxtData;
  if (TxtSats) order << TxtSats;
  order << TxtText;
  if (TxtAkod) order << TxtAkod;
  order << CmdKlar << CmdBort << CmdBryt << CmdExit << CmdHelp;
  for (int i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
  for (QLabel* l : findChildren<QLabel*>()) l->setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------- handlers

void RegisterWindow::ConnectHandlers() {
  const RegisterSettings& s = settings_;
  if (TxtSkod) {
    OnGotFocus(TxtSkod, [this] { TxtSkod_GotFocus(); });
    if (s.languageDigitsOnly)
      OnChange(TxtSkod, [this] { CheckLanguageDigits(); });
    else
      OnChange(TxtSkod, [this] { CheckLanguageKeys(); });
    OnKeyPress(TxtSkod, [this](qint16& k) {
      if (k != 13) return;
      k = 0;
      AcceptLanguageCode();
    });
    WhiteWhenLeft(TxtSkod);
  }
  OnGotFocus(CboData, [this] { CboData_GotFocus(); });
  OnChange(CboData, [this] { CboData_Change(); });
  OnKeyPress(CboData, [this](qint16& k) { CboData_KeyPress(k); });
  WhiteWhenLeft(CboData);

  OnGotFocus(TxtData, [this] { TxtData_GotFocus(); });
  OnChange(TxtData, [this] { CheckCodeKeys(); });
  OnKeyPress(TxtData, [this](qint16& k) { TxtData_KeyPress(k); });
  WhiteWhenLeft(TxtData);

  if (TxtSats) {
    OnGotFocus(TxtSats, [this] { TxtSats_GotFocus(); });
    OnChange(TxtSats, [this] { CheckPercentRateKeys(); });
    EnterToNext(TxtSats, TxtText);
    OnLostFocus(TxtSats, [this] { TxtSats_LostFocus(); });
  }

  OnGotFocus(TxtText, [this] { TxtText_GotFocus(); });
  OnChange(TxtText, [this] { TxtText_Change(); });
  if (TxtAkod) {
    EnterToNext(TxtText, TxtAkod);
  } else {
    OnKeyPress(TxtText, [this](qint16& k) {
      if (k != 13) return;
      k = 0;
      MoveToOk();
    });
  }
  OnLostFocus(TxtText, [this] { TxtText_LostFocus(); });

  if (TxtAkod) {
    OnGotFocus(TxtAkod, [this] { TxtAkod_GotFocus(); });
    OnChange(TxtAkod, [this] { CheckOneDigitKeys(); });
    OnKeyPress(TxtAkod, [this](qint16& k) {
      if (k != 13) return;
      k = 0;
      MoveToOk();
    });
    OnLostFocus(TxtAkod, [this] { TxtAkod_LostFocus(); });
  }

  OnGotFocus(CmdKlar, [this] { CmdKlar_GotFocus(); });
  if (s.editTimeout) OnLostFocus(CmdKlar, [] { IdleTicks = 0; });
  connect(CmdKlar, &QPushButton::clicked, this, [this] { CmdKlar_Click(); });
  OnGotFocus(CmdBort, [] { HintDeleteRecord(QString::fromUtf16(kRegisterSystem)); });
  connect(CmdBort, &QPushButton::clicked, this, [this] { CmdBort_Click(); });
  OnGotFocus(CmdBryt, [] { HintAbortFunction(QString::fromUtf16(kRegisterSystem)); });
  connect(CmdBryt, &QPushButton::clicked, this, [this] { CmdBryt_Click(); });
  UseMenuExitPrompt(QString::fromUtf16(kRegisterSystem));
  SetCancelButton(CmdExit);
}

// ---------------------------------------------------------------- helpers

QString RegisterWindow::LanguageText() const { return TxtSkod ? TxtSkod->text() : QString(); }

QString RegisterWindow::RecordKey() const {
  return settings_.tableCode + LanguageText() + Cp1252Upper(TxtData->text());
}

QLineEdit* RegisterWindow::FirstValueField() const { return TxtSats ? TxtSats : TxtText; }

QString RegisterWindow::ListValue() const {
  return settings_.rateField ? CurrentRegister.D1.str().right(5) : CurrentRegister.Text.str();
}

void RegisterWindow::SetTextSuppressed(QLineEdit* field, const QString& text) {
  const qint16 saved = SuppressEvents;
  SuppressEvents = 1;
  field->setText(text);
  SuppressEvents = saved;
}

void RegisterWindow::EnableWhite(QWidget* w) {
  w->setEnabled(true);
  SetBackColour(w, colour::White);
}

void RegisterWindow::EnableButton(QPushButton* b, std::uint32_t c) {
  b->setEnabled(true);
  SetBackColour(b, c);
}

void RegisterWindow::DisableButton(QPushButton* b) {
  b->setEnabled(false);
  SetBackColour(b, colour::Grey);
}

void RegisterWindow::MoveToOk() {
  EnableButton(CmdKlar, colour::LightGreen);
  CmdKlar->setFocus(Qt::OtherFocusReason);
}

void RegisterWindow::ClearListText() {
  // No item chosen: a combo with a current item would put its text back.
  CboData->setCurrentIndex(-1);
  CboData->setEditText(QString());
}

bool RegisterWindow::DigitsFieldFull(QLineEdit* field) {
  const QString text = field->text();
  const ValidationResult r = TestDigits(text);
  if (r.result == 0) return text.size() == field->maxLength();
  (void)Show(r.notice);
  SetTextSuppressed(field, QString());
  field->setFocus(Qt::OtherFocusReason);
  return false;
}

bool RegisterWindow::TextIsBlank() const { return TxtText->text().trimmed().isEmpty(); }

// ---------------------------------------------------------------- start-up

bool RegisterWindow::Load() {
  const RegisterSettings& s = settings_;
  StartupPlan plan;
  plan.versionDate = QString::fromUtf16(kRegisterVersionDate);
  plan.resetFields = [this] { InitRegisterForm(); };
  plan.steps.push_back({QStringLiteral("OpenRegisterFiles"), [this](qint16& r) { OpenRegisterFiles(r); }});
  plan.steps.push_back({QStringLiteral("ReadSignRecord"), [](qint16& r) { ReadSignRecord(1, r); }});
  if (s.hasLanguage) plan.steps.push_back({QStringLiteral("LoadLanguages"), [](qint16& r) { LoadLanguages(r); }});
  const StartupStep helpFlag{QStringLiteral("HelpTextFlag"), [this](qint16&) {
                               if (HelpTextFlag == QLatin1String("N")) HlpText1->hide();
                             }};
  const StartupStep rights{QStringLiteral("CheckProgramRights"),
                           [](qint16& r) { CheckProgramRights(QStringLiteral("A"), r); }};
  if (s.helpFlagBeforeRights) {
    plan.steps.push_back(helpFlag);
    plan.steps.push_back(rights);
  } else {
    plan.steps.push_back(rights);
    plan.steps.push_back(helpFlag);
  }
  plan.finish = [this] {
    QWidget* first = TxtSkod ? static_cast<QWidget*>(TxtSkod) : CboData;
    EnableWhite(first);
    SuppressEvents = 0;
    first->setFocus(Qt::OtherFocusReason);
    StartupFinished();
  };
  const bool started = RunStartup(plan);
  if (started) SaveScreenshotWhenAsked(this);
  return started;
}

void RegisterWindow::InitRegisterForm() {
  if (!settings_.editTimeout) ClearRegisterFields();
  QWidget* key = TxtSkod ? static_cast<QWidget*>(TxtSkod) : CboData;
  key->setEnabled(false);
  SetBackColour(key, colour::LightGrey);
  BrqData->setText(settings_.tableCode);
  if (TidVisa) {
    TidVisa->setInterval(1000);
    TidVisa->stop();
  }
}

void RegisterWindow::ClearRegisterFields() {
  if (LblTyp) {
    LblTyp->clear();
    SetBackColour(LblTyp, colour::LightGrey);
  }
  for (QPushButton* b : {CmdBort, CmdBryt, CmdKlar}) DisableButton(b);
  for (QLineEdit* f : {TxtSats, TxtText, TxtAkod}) {
    if (!f) continue;
    f->setEnabled(false);
    SetBackColour(f, colour::LightGrey);
  }
  // The texts are emptied under the suppression; the caller's suppression
  // stands afterwards (the start-up keeps its own).
  const qint16 saved = SuppressEvents;
  SuppressEvents = 1;
  ClearListText();
  TxtData->clear();
  for (QLineEdit* f : {TxtSats, TxtText, TxtAkod})
    if (f) f->clear();
  SuppressEvents = saved;
  LblDatum->clear();
  if (TidVisa) TidVisa->stop();
}

void RegisterWindow::OpenRegisterFiles(qint16& result) {
  OpenSignFile(1, result);
  if (result == 1) return;
  OpenBusinessRegisterFile(2, result);
  if (result == 1) return;
  LblXfile->setText(ChannelTable[2].FileName);
  result = 0;
}

void RegisterWindow::CmdExit_Click() {
  CloseAllChannels();
  ExitCode = QStringLiteral("H");
  ReturnToMenu();
}

// ------------------------------------------------------------ language step

void RegisterWindow::TxtSkod_GotFocus() {
  Mf->setText(QStringLiteral("Ange SPRÅK-kod [0] - [") + QString::number(LastLanguage) +
              QStringLiteral("] enligt SPRÅK-rutan!"));
  AbortFlag = 0;
  EnableButton(CmdExit, colour::LightYellow);
  for (QWidget* w : {static_cast<QWidget*>(CboData), static_cast<QWidget*>(TxtData)}) {
    w->setEnabled(false);
    SetBackColour(w, colour::LightGrey);
  }
  SetTextSuppressed(TxtSkod, QString());
  ClearRegisterFields();
  ShowLanguages();
  SetBackColour(TxtSkod, colour::Yellow);
}

void RegisterWindow::CheckLanguageKeys() {
  if (DigitsFieldFull(TxtSkod)) AcceptLanguageCode();
}

void RegisterWindow::CheckLanguageDigits() {
  const QString text = TxtSkod->text();
  const ValidationResult r = TestDigits(text);
  if (r.result == 0) {
    if (text.size() == 1) AcceptLanguageCode();
    return;
  }
  (void)Show(r.notice);
  SetTextSuppressed(TxtSkod, text.left(text.size() - 1));
  TxtSkod->setCursorPosition(int(TxtSkod->text().size()));
}

void RegisterWindow::AcceptLanguageCode() {
  ForceSuppressEvents();
  if (TxtSkod->text().isEmpty()) TxtSkod->setText(QStringLiteral("0"));
  const ValidationResult r = TestNotAboveMaximum(TxtSkod->text(), QString::number(LastLanguage), QStringLiteral("N"));
  if (r.result != 0) {
    (void)Show(r.notice);
    TxtSkod->clear();
    SuppressEvents = 0;
    TxtSkod->setFocus(Qt::OtherFocusReason);
    return;
  }
  HighlightLanguage(qint16(TxtSkod->text().toShort()));
  SetBackColour(TxtSkod, colour::White);
  EnableWhite(CboData);
  SuppressEvents = 0;
  CboData->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------ the code list

void RegisterWindow::CboData_GotFocus() {
  HintSelectFromList(settings_.listWord);
  if (settings_.editTimeout) IdleTicks = 0;
  ClearRegisterFields();
  if (TxtSkod) EnableWhite(TxtSkod);
  EnableWhite(TxtData);
  EnableButton(CmdExit, colour::LightYellow);
  // "&AvBryt" leads back to the language step; without one it has nowhere to go.
  if (settings_.hasLanguage) EnableButton(CmdBryt, colour::LightRed);
  qint16 count = 0;
  LoadCodeList(count);
  if (ListCount > 0) {
    SetBackColour(CboData, colour::Yellow);
    SetBackColour(TxtData, colour::White);
  } else {
    TxtData->setFocus(Qt::OtherFocusReason);
  }
}

void RegisterWindow::LoadCodeList(qint16& count) {
  CboData->clear();
  count = 0;
  const QString prefix = settings_.tableCode + LanguageText();
  QString key = prefix + QLatin1Char(' ');
  for (;;) {
    qint16 result = 0;
    ReadNextRecord(key, 2, 1, result);
    if (result > 0) break;
    const QString found = CallFrame.Key;
    if (!found.startsWith(prefix)) break;
    UnpackRegisterRecord();
    if (!found.trimmed().isEmpty()) {
      CboData->addItem(CurrentRegister.Kod.str().right(1) + QLatin1Char(' ') + ListValue());
      ++count;
    }
    key = found;
  }
  ClearListText();
  LblIndex->setText(QString::number(count));
  ListCount = count;
}

// ------------------------------------------------------------ choosing a code

void RegisterWindow::CboData_Change() {
  const QString code = CboData->currentText().left(TxtData->maxLength());
  if (code.isEmpty()) return;  // the text was deleted: nothing to open
  const ValidationResult r = TestDigits(code);
  if (r.result != 0) {
    (void)Show(r.notice);
    ClearListText();
    return;
  }
  SetTextSuppressed(TxtData, code);
  OpenCodeRecord();
}

void RegisterWindow::CboData_KeyPress(qint16& keyAscii) {
  if (keyAscii != 13) {
    // A code typed into the list is tested as one typed into the code field;
    // a refused character does not reach the list's text.
    if (keyAscii == 8 || keyAscii == 27) return;
    const ValidationResult r = TestDigits(KeyAsciiText(keyAscii));
    if (r.result != 0) {
      keyAscii = 0;
      (void)Show(r.notice);
    }
    return;
  }
  keyAscii = 0;
  const QString text = CboData->currentText();
  if (text.isEmpty()) {
    TxtData->setFocus(Qt::OtherFocusReason);
    return;
  }
  const QString code = text.left(TxtData->maxLength());
  const ValidationResult r = TestDigits(code);
  if (r.result != 0) {
    (void)Show(r.notice);
    ClearListText();
    return;
  }
  SetTextSuppressed(TxtData, code);
  OpenCodeRecord();
}

void RegisterWindow::TxtData_GotFocus() {
  HintEnterData(QString::fromUtf16(kRegisterCodeWord));
  if (settings_.editTimeout) IdleTicks = 0;
  SetBackColour(CboData, colour::White);
  SetBackColour(TxtData, colour::Yellow);
}

void RegisterWindow::CheckCodeKeys() {
  if (DigitsFieldFull(TxtData)) OpenCodeRecord();
}

void RegisterWindow::TxtData_KeyPress(qint16& keyAscii) {
  if (keyAscii != 13) return;
  keyAscii = 0;
  if (TxtData->text().isEmpty())
    CboData->setFocus(Qt::OtherFocusReason);
  else
    OpenCodeRecord();
}

// ------------------------------------------------------------ opening a record

void RegisterWindow::OpenCodeRecord() {
  // The suppression comes first: Qt moves the focus away from a field that
  // is disabled, and no handler is to see that.
  if (settings_.editTimeout)
    ForceSuppressEvents();
  else
    SuppressEvents = 1;
  for (QWidget* w : {static_cast<QWidget*>(CboData), static_cast<QWidget*>(TxtData), static_cast<QWidget*>(TxtSkod)}) {
    if (!w) continue;
    w->setEnabled(false);
    SetBackColour(w, colour::LightYellow);
  }
  DisableButton(CmdExit);
  EnableButton(CmdBryt, colour::LightRed);

  RecordMode = 0;
  ReadCodeRecord(RecordMode);
  const bool title = TxtData->text() == QLatin1String("0");

  if (RecordMode == 2) {
    if (TidVisa) TidVisa->start();
    TxtText->setText(CurrentRegister.Text);
    if (TxtAkod) TxtAkod->setText(CurrentRegister.K1);
    if (TxtSats) TxtSats->setText(CurrentRegister.D1.str().right(5));
    // The list's text names the opened record by its text, also where the
    // list items show a rate.
    CboData->setEditText(CurrentRegister.Kod.str().right(1) + QLatin1Char(' ') + CurrentRegister.Text.str());
    LblDatum->setText(CurrentRegister.Datum);
    EnableWhite(TxtText);
    EnableButton(CmdBort, kDeleteRed);
    EnableButton(CmdKlar, colour::LightGreen);
  }
  if (!(title && RecordMode == 1)) {
    QLineEdit* first = FirstValueField();
    EnableWhite(first);
    SuppressEvents = 0;
    first->setFocus(Qt::OtherFocusReason);
    return;
  }
  // A new title record: its default text, ready to be confirmed.
  TxtText->setText(settings_.defaultTitle);
  if (TxtSats) TxtSats->setText(QStringLiteral(" 0.00"));
  EnableButton(CmdKlar, colour::LightGreen);
  SuppressEvents = 0;
  CmdKlar->setFocus(Qt::OtherFocusReason);
}

void RegisterWindow::ReadCodeRecord(qint16& mode) {
  qint16 result = 1;
  ReadRecord(RecordKey(), 2, 1, 0, result);
  if (result == 0) {
    UnpackRegisterRecord();
    if (LblTyp) {
      LblTyp->setText(QStringLiteral("EDITERA"));
      SetBackColour(LblTyp, colour::Green);
    }
    mode = 2;
  } else {
    ClearRegisterRecord();
    if (LblTyp) {
      LblTyp->setText(QStringLiteral("NYSKAPA"));
      SetBackColour(LblTyp, colour::Red);
    }
    mode = 1;
  }
}

// ------------------------------------------------------------ value fields

void RegisterWindow::TxtText_GotFocus() {
  Mf->setText(QStringLiteral("Ange TEXT eller [ENTER] för '") + TxtData->text() + settings_.textPromptTail);
  PreviousText = TxtText->text();
  SetTextSuppressed(TxtText, QString());
  SetBackColour(TxtText, colour::Yellow);
}

void RegisterWindow::TxtText_Change() {
  if (TxtText->text().size() < TxtText->maxLength()) return;
  if (TxtAkod) {
    EnableWhite(TxtAkod);
    TxtAkod->setFocus(Qt::OtherFocusReason);
  } else {
    MoveToOk();
  }
}

void RegisterWindow::TxtText_LostFocus() {
  QString value = TxtText->text().isEmpty() ? PreviousText : TxtText->text();
  (void)Show(PadAfterBlanks(value, qint16(TxtText->maxLength())));
  SetTextSuppressed(TxtText, Cp1252Upper(value));
  if (TxtText->isEnabled()) SetBackColour(TxtText, colour::White);
}

void RegisterWindow::TxtSats_GotFocus() {
  Mf->setText(QStringLiteral("Ange PROCENT eller [ENTER] för '") + TxtData->text() + settings_.ratePromptTail);
  PreviousText = TxtSats->text();
  SetTextSuppressed(TxtSats, QString());
  SetBackColour(TxtSats, colour::Yellow);
}

void RegisterWindow::CheckPercentRateKeys() {
  QString text = TxtSats->text();
  qint16 intDigits = 2;
  SignMode signMode = 0;
  const NumberCheckResult r = CheckNumberFormat(text, intDigits, 2, signMode);
  if (r.result == 0) {
    if (TxtSats->text().size() == TxtSats->maxLength()) {
      EnableWhite(TxtText);
      TxtText->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  (void)Show(r.notice);
  SetTextSuppressed(TxtSats, QString());
  TxtSats->setFocus(Qt::OtherFocusReason);
}

void RegisterWindow::TxtSats_LostFocus() {
  QString value = TxtSats->text().isEmpty() ? PreviousText : TxtSats->text();
  qint16 intDigits = 2;
  SignMode signMode = 0;
  for (const Notice& n : FormatNumberField(value, intDigits, 2, signMode)) (void)Show(n);
  SetTextSuppressed(TxtSats, value);
  if (TxtSats->isEnabled()) SetBackColour(TxtSats, colour::White);
}

void RegisterWindow::TxtAkod_GotFocus() {
  if (TxtData->text() == QLatin1String("0")) {
    SetTextSuppressed(TxtAkod, QStringLiteral("0"));
    PreviousText.clear();
    MoveToOk();
    return;
  }
  Mf->setText(QStringLiteral("Ange ANTAL som DEL av VIRKES-paketet!"));
  PreviousText = TxtAkod->text();
  SetTextSuppressed(TxtAkod, QString());
  if (PreviousText.trimmed().isEmpty()) PreviousText = QStringLiteral("1");
  SetBackColour(TxtAkod, colour::Yellow);
}

void RegisterWindow::CheckOneDigitKeys() {
  if (DigitsFieldFull(TxtAkod)) MoveToOk();
}

void RegisterWindow::TxtAkod_LostFocus() {
  if (TxtAkod->text().isEmpty()) SetTextSuppressed(TxtAkod, PreviousText);
  const QString value = TxtAkod->text();
  if (value == QLatin1String("1") || value == QLatin1String("2") || value == QLatin1String("4") ||
      TxtData->text() == QLatin1String("0")) {
    if (TxtAkod->isEnabled()) SetBackColour(TxtAkod, colour::White);
    return;
  }
  // "&OK" is taken away under the suppression: Qt moves the focus on from a
  // button that is disabled, and that move is not the user's.
  const qint16 saved = SuppressEvents;
  SuppressEvents = 1;
  DisableButton(CmdKlar);
  SuppressEvents = saved;
  ReportText = QStringLiteral("Angivet KOD-värde [ ") + value + QStringLiteral(" ] är EJ tillåtet!") +
               ParagraphBreak + QStringLiteral("Endast [1] [2] [4] tillåts!");
  ShowMessage(ReportText, KindWarning);
  SetTextSuppressed(TxtAkod, QString());
  TxtAkod->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------ "&OK"

bool RegisterWindow::RefuseBlankText() {
  if (!settings_.blankTextGuard || !TextIsBlank()) return false;
  TxtText->setFocus(Qt::OtherFocusReason);
  return true;
}

void RegisterWindow::CmdKlar_GotFocus() {
  if (RefuseBlankText()) return;
  HintConfirmRecord(RecordMode == 1 ? QStringLiteral("NYSKAPA") : QStringLiteral("UPPDATERA"),
                    QString::fromUtf16(kRegisterSystem));
}

void RegisterWindow::CmdKlar_Click() {
  // A click by its mnemonic leaves the focus where it was: the field is left
  // first, so that its own checks, padding and upper case apply, and the
  // guard of "&OK" is asked again.
  if (!CmdKlar->hasFocus()) CmdKlar->setFocus(Qt::OtherFocusReason);
  if (!CmdKlar->isEnabled() || RecordMode == 0) return;
  if (RefuseBlankText()) return;

  EnterBusyMode();
  DisableButton(CmdBryt);
  DisableButton(CmdKlar);
  qint16 result = 0;
  WriteCodeRecord(RecordMode, result);
  if (result == 1) result = 0;  // the record layer has shown its message
  EnableWhite(CboData);
  SuppressEvents = 0;
  CboData->setFocus(Qt::OtherFocusReason);
}

void RegisterWindow::WriteCodeRecord(qint16 mode, qint16& result) {
  RefreshDateTime();
  CurrentRegister.Text = TxtText->text();
  if (TxtAkod) CurrentRegister.K1 = TxtAkod->text();
  if (TxtSats) CurrentRegister.D1 = QStringLiteral("  ") + TxtSats->text();
  CurrentRegister.Signatur = UserSign;
  CurrentRegister.Datum = TodayYmd;
  PackRegisterRecord();
  WriteRecord(RecordKey(), 2, mode, 1, result);
  if (settings_.editTimeout && result <= 0) UnpackRegisterRecord();
}

// ------------------------------------------------------------ "&TaBort", "&AvBryt"

void RegisterWindow::CmdBort_Click() {
  AskDeleteRecord(TxtData->text(), QString::fromUtf16(kRegisterDeleteWord));
  if (DialogAnswer != AnswerJa) {  // only Ja deletes
    CmdKlar->setFocus(Qt::OtherFocusReason);
    return;
  }
  qint16 result = 0;
  DeleteRecord(RecordKey(), 2, 1, result);
  EnableWhite(CboData);
  CboData->setFocus(Qt::OtherFocusReason);
}

void RegisterWindow::CmdBryt_Click() {
  LeaveBusyMode();
  if (settings_.hasLanguage && CboData->currentText().isEmpty()) {
    EnableWhite(TxtSkod);
    TxtSkod->setFocus(Qt::OtherFocusReason);
    return;
  }
  qint16 result = 0;
  UnlockRecord(RecordKey(), 2, result);
  EnableWhite(CboData);
  CboData->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------ edit time-out

void RegisterWindow::TidVisa_Timer() {
  if (!TidVisa || !TidVisa->isActive() || !TickMayRun()) return;
  if (IdleTicks > IdleLimit) {
    CmdBryt_Click();
    return;
  }
  LblTiden->setText(QString::number(IdleLimit - IdleTicks));
  ++IdleTicks;
  YieldToUi();
}

// ------------------------------------------------------------ main

int RunRegisterProgram(const QString& program, int argc, char** argv) {
  ProgramApplication app(argc, argv);
  const RegisterSettings* settings = FindRegisterProgram(program);
  if (!settings) return 2;
  RegisterWindow window(*settings);
  window.Load();
  return app.exec();
}

}  // namespace brq
