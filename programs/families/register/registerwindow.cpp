/*
 * Builds and runs one register window from one RegisterSettings row. The constructor lays the
 * widgets out on the model register's design, moved by how much the row's size differs from the
 * model, and only then wires the handlers, which check for the fields the row left out. After
 * Load's start-up steps, the focus goes to the first key field: the language code, or the code
 * list when the row has no language. Focus on the list fills it with the table's codes. A full
 * code opens its record, the value fields follow in tab order, and "&OK" ends the cycle. Fields
 * the row did not ask for are tested for null before any use.
 */
#include "programs/families/register/registerwindow.h"

#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/qcp1252.h"
#include "sub/language.h"
#include "sub/notice.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "sub/sparhtdm.h"
#include "sub/spartblt.h"
#include "sub/testhtdm.h"
#include "sub/validators.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "template/standardstartup.h"

namespace brq {

namespace {

// The window's design, in twips, is that of the model register (7575 x 6285);
// a taller window gives its notes frame the extra height and moves everything
// under the frame down, a narrower one moves the right-hand column left.
constexpr int kModelWidth = 7575;
constexpr int kModelHeight = 6285;

// Colours here are in the order the settings use, where 0x800000 is navy, so this value is blue;
// it colours the pieces-code digits.
constexpr std::uint32_t kBlue = 0xFF0000;

// The base class needs its cycle settings in the initializer list, before settings_ exists, so
// they are built from the row passed in. Only the timeout switch varies by row; the system word,
// delete word and channel are shared.
EditCycleSettings CycleOf(const RegisterSettings& s) {
  EditCycleSettings cycle;
  cycle.editTimeout = s.editTimeout;
  cycle.system = QString::fromUtf16(kRegisterSystem);
  cycle.deleteWord = QString::fromUtf16(kRegisterDeleteWord);
  cycle.channel = kDataChannel;
  return cycle;
}

}  // namespace

// BuildWindow must come first: ConnectHandlers tests TxtSkod, TxtSats, TxtAkod and TxtDkod for
// null, and only BuildWindow creates the ones the row asks for.
RegisterWindow::RegisterWindow(const RegisterSettings& settings)
    : RecordEditWindow(settings.program, settings.widthTwips, settings.heightTwips, CycleOf(settings)),
      settings_(settings) {
  BuildWindow();
  ConnectHandlers();
}

// ------------------------------------------------------------------ layout

void RegisterWindow::BuildWindow() {
  const RegisterSettings& s = settings_;
  // Offsets from the model: a row 7000 twips wide gives dx = -575, so the table-code box moves
  // from 6705 to 6130 and the help button from 7290 to 6715.
  const int dx = s.widthTwips - kModelWidth;   // the right-hand column
  const int dy = s.heightTwips - kModelHeight;  // everything under the notes frame
  const int right = s.widthTwips;

  // The title bar spans the whole width plus five twips, so no gap shows at the right edge.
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
  SetForeColour(BrqData, colour::WindowGrey);

  PlaceHelpButton(7290 + dx, 45);

  // Notes.
  Frame1 = new QFrame(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
  // A window of its own design keeps the frame's height; the model's grows
  // and shrinks it with the window.
  const bool listRow = s.listRowTop > 0;
  // A row 300 twips taller than the model gives a 1035-twip frame plus notesExtraTwips. A list-row
  // design keeps 735 because its own rects already place what lies below.
  const int frameHeight = 735 + (listRow ? 0 : dy) + s.notesExtraTwips;
  Place(Frame1, 45, 450, right - 90, frameHeight);
  SetBackColour(Frame1, colour::PanelGrey);
  auto* frameCaption = MakeLabel(Frame1, "Frame1Caption", QStringLiteral("Notera"), 90, 0);
  SetForeColour(frameCaption, colour::NoteGrey);
  const int noteTop = 195;
  // The space under the caption (top 195, bottom margin 45) is shared out equally. A 735-twip
  // frame with three notes gives (735 - 195 - 45) / 3 = 165 twips each. qMax keeps a row without
  // notes from dividing by zero.
  const int noteHeight = (frameHeight - noteTop - 45) / int(qMax<qsizetype>(1, s.notes.size()));
  for (int i = 0; i < s.notes.size(); ++i) {
    // For i = 0 the number would give "Label00", so the first note is named "Label0"; the later
    // ones become "Label01", "Label02".
    const QByteArray name = "Label0" + QByteArray::number(i);
    QLabel* note = MakeLabel(Frame1, i == 0 ? "Label0" : name.constData(), s.notes.at(i), 90,
                             noteTop + i * noteHeight, right - 270, noteHeight);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetForeColour(note, s.noteColour);
  }

  // The key area moves by both the height change and the notes' extra height. The value row,
  // buttons and status line move by the height change only, so the extra height comes out of the
  // free space between them.
  const int top = dy + s.notesExtraTwips;  // the key fields, the list and the language panel
  const int y = dy;                         // the value row, the buttons and the status line
  if (s.hasLanguage) {
    Label4 = MakeLabel(this, "Label4", s.languageCaption, 45, 1305 + top);
    TxtSkod = MakeField(this, "TxtSkod", 1, 1170, 1260 + top, 255, true);
    if (s.languageCentred) TxtSkod->setAlignment(Qt::AlignCenter);
  }
  // In the list-row design the date and count sit on the list's row, against the window's right
  // edge: the count ends 45 twips from it and the date 60 twips before the count.
  if (listRow)
    LblDatum = MakeLabel(this, "LblDatum", QString(), right - 1545, s.listRowTop, 1140, 240);
  else
    LblDatum = MakeLabel(this, "LblDatum", QString(), 3780 + dx, 1260 + top, 1140, 240);
  LblDatum->setAlignment(Qt::AlignCenter);
  LblDatum->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblDatum, colour::PanelGrey);
  if (listRow)
    LblIndex = MakeLabel(this, "LblIndex", QString(), right - 375, s.listRowTop, 330, 240);
  else
    LblIndex = MakeLabel(this, "LblIndex", QString(), 4950 + dx, 1260 + top, 330, 240);
  LblIndex->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LblIndex->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblIndex, colour::WindowGrey);
  if (listRow) {
    // The caption at the list's left, in as many lines as it takes.
    Label1 = MakeLabel(this, "Label1", s.listCaption, 45, s.listRowTop - 30, s.listLeft - 90, 420);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  } else {
    Label1 = MakeLabel(this, "Label1", s.listCaption, 2610, 1395 + top);
    // The caption is made to end 60 twips before the date box, whatever the caption's length.
    EndCaptionBy(Label1, LblDatum->x() - TwipsToPixels(60));
  }
  if (s.typeLabel) {
    Label14 = MakeLabel(this, "Label14", QStringLiteral("Typ:"), 3825 + dx, 1575 + top);
    // The new label goes to SetTypeLabel, and the lines after it style it through LblTyp.
    SetTypeLabel(MakeLabel(this, "LblTyp", QString(), 4275 + dx, 1575 + top, 1005, 240));
    LblTyp->setAlignment(Qt::AlignCenter);
    LblTyp->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetBackColour(LblTyp, colour::LightGrey);
    SetForeColour(LblTyp, colour::White);
  }

  CboData = MakeTypedList(this, "CboData", FieldFont());
  if (listRow)
    Place(CboData, s.listLeft, s.listRowTop, s.listWidth, 360);
  else
    Place(CboData, 45, 1620 + top, 3670, 360);
  CboData->setEnabled(false);
  SetBackColour(CboData, colour::LightGrey);

  const QRect helpPlace = listRow ? s.helpPlace : QRect(45, 2025 + top, 3225, 630);
  HlpText1 = MakeLabel(this, "HlpText1", s.helpText, helpPlace.x(), helpPlace.y(), helpPlace.width(),
                       helpPlace.height());
  HlpText1->setWordWrap(true);
  HlpText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Grows the label to the height its wrapped text needs at this width, never below the height the
  // design gives it.
  HlpText1->resize(HlpText1->width(), qMax(HlpText1->height(), HlpText1->heightForWidth(HlpText1->width())));
  SetForeColour(HlpText1, s.helpColour);
  if (!s.helpText2.isEmpty()) {
    const QRect p = s.help2Place;
    // The second help text's rect is in model coordinates, so it moves down with the height
    // change, except in a list-row design.
    HlpText2 = MakeLabel(this, "HlpText2", s.helpText2, p.x(), p.y() + (listRow ? 0 : dy), p.width(), p.height());
    HlpText2->setWordWrap(true);
    HlpText2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetForeColour(HlpText2, colour::Navy);
  }

  if (s.hasLanguage) {
    auto* box = MakeLabel(this, "Label9", QString(), 5355 + dx, 1260 + top, 2175, 2670);
    SetBackColour(box, colour::PanelGrey);
    MakeLabel(this, "Label8", QStringLiteral("Kod Språk"), 5445 + dx, 1350 + top);
    PlaceLanguagePanel(5445 + dx, 1575 + top, 1725);
  }

  if (s.piecesField) {
    auto* frame2 = new QFrame(this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    frame2->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The pieces-code legend sits at x 3960. For that reason the allowed-codes line below is cut
    // to 3870 wide (ending at 3915) when this frame is present.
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

  if (!s.allowedCodes.isEmpty()) {
    // Without the pieces frame, the allowed-codes line can take the width up to the button column.
    const QRect p = listRow ? s.allowedPlace : QRect(45, 4680 + y, s.piecesField ? 3870 : 6165, 420);
    Label7 = MakeLabel(this, "Label7", s.allowedCodes, p.x(), p.y(), p.width(), p.height());
    Label7->setWordWrap(true);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetForeColour(Label7, colour::NoteGrey);
  }

  // The value row.
  const int rowTop = 5355 + y;
  const int captionTop = 5130 + y;
  Label2 = MakeLabel(this, "Label2", s.codeCaption, 45, captionTop);
  // A unit code has two characters, and every other code one digit; the field's max length later
  // decides when a code is full.
  TxtData = MakeField(this, "TxtData", s.unitCode ? 2 : 1, 45, rowTop, s.unitCode ? 390 : 255, true);
  if (s.codeCentred) TxtData->setAlignment(Qt::AlignCenter);
  int textLeft = s.unitCode ? 585 : 405;
  if (s.rateField) {
    Label12 = MakeLabel(this, "Label12", s.rateCaption, 405, captionTop);
    TxtSats = MakeField(this, "TxtSats", 5, 405, rowTop, 870, false);
    // The rate caption is wider than its field: the text field and its
    // caption start after it.
    textLeft = qMax(1335, PixelsToTwips(Label12->x() + Label12->width()) + 120);
  }
  if (s.unitCode) {
    Label11 = MakeLabel(this, "Label11", s.textCaption, 630, captionTop);
    TxtText = MakeField(this, "TxtText", 15, textLeft, rowTop, 2355, false);
    Label3 = MakeLabel(this, "Label3", s.decimalsCaption, 2340, captionTop);
    TxtDkod = MakeField(this, "TxtDkod", 1, 3105, rowTop, 255, true);
    TxtDkod->setAlignment(Qt::AlignCenter);
    EndCaptionBy(Label3, TxtDkod->x() + TxtDkod->width());
  } else {
    // With a rate field, the text caption starts where the text field starts; without one it keeps
    // its design place, and its end is lined up with the field's end below.
    Label11 = MakeLabel(this, "Label11", s.textCaption, s.rateField ? textLeft : 2835, captionTop);
    TxtText = MakeField(this, "TxtText", 20, textLeft, rowTop, 3120, false);
    EndCaptionBy(Label11, TxtText->x() + TxtText->width());
  }
  if (s.piecesField) {
    Label13 = MakeLabel(this, "Label13", s.piecesCaption, 3575, captionTop);
    TxtAkod = MakeField(this, "TxtAkod", 1, 3600, rowTop, 255, true);
    TxtAkod->setAlignment(Qt::AlignCenter);
  }
  // The record's fields the value fields hold.
  if (TxtSats) BindField(TxtSats, &RegisterRecord::D1, 5);  // two blanks and the rate
  if (s.unitCode)
    BindFieldLeft(TxtText, &RegisterRecord::Text, 15);  // the description and five blanks
  else
    BindField(TxtText, &RegisterRecord::Text);
  if (TxtAkod) BindField(TxtAkod, &RegisterRecord::K1);
  if (TxtDkod) BindField(TxtDkod, &RegisterRecord::D1, 1);  // six blanks and the decimals
  LblXfile = MakeLabel(this, "LblXfile", QString(), 45, 5715 + y, 3165, 240);
  LblXfile->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(LblXfile, colour::PanelGrey);
  SetForeColour(LblXfile, colour::NoteGrey);

  // The buttons, each on its coloured frame.
  PlaceEditButtons(6300 + dx, 4050 + y);
  CmdKlar->setFont(SystemFont(QStringLiteral("Calibri"), 9.75, true));
  MakeBox(this, "RamMeny", colour::Teal, 6255 + dx, 5490 + y, 1275, 465);
  CmdExit->setText(QStringLiteral("MEN&YN"));
  Place(CmdExit, 6300 + dx, 5535 + y, 1185, 375);
  CmdExit->raise();

  // The status line, with the seconds left at its right end.
  const int lineWidth = right - 90;
  Place(Mb, 45, 5985 + y, lineWidth, 285);
  int textWidth = lineWidth - 120;
  if (s.editTimeout) {
    // The seconds label takes the last 615 twips of the status line, and the message text is made
    // that much narrower so it never runs under it.
    SetTimeLabel(MakeLabel(this, "LblTiden", QString(), 45 + lineWidth - 615, 5985 + y, 615, 285));
    LblTiden->setFont(FieldFont());
    LblTiden->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblTiden->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetBackColour(LblTiden, colour::PanelGrey);
    SetForeColour(LblTiden, colour::NoteGrey);
    textWidth -= 615;
  }
  Place(Mf, 105, 6030 + y, textWidth, 210);
  // Mb is the status line's box and Mf its text, so the text has to stack above the box.
  Mb->lower();
  Mf->raise();

  // Tab order: the key fields, the value fields, the buttons.
  QList<QWidget*> order;
  if (TxtSkod) order << TxtSkod;
  order << CboData << TxtData;
  if (TxtSats) order << TxtSats;
  order << TxtText;
  if (TxtAkod) order << TxtAkod;
  if (TxtDkod) order << TxtDkod;
  order << CmdKlar << CmdBort << CmdBryt << CmdExit << CmdHelp;
  // Each widget is chained to the next one present, so a row without language or rate simply
  // leaves that field out of the tab cycle.
  for (int i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
  // Labels never take the focus, so tabbing and focus moves only ever land on fields and buttons.
  for (QLabel* l : findChildren<QLabel*>()) l->setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------- handlers

void RegisterWindow::ConnectHandlers() {
  if (TxtSkod) {
    // Both checks act on each change of the language field. The digits-only variant also removes a
    // refused character.
    ConnectLanguageStep(TxtSkod, [this] {
      if (settings_.languageDigitsOnly)
        CheckLanguageDigits();
      else
        CheckLanguageKeys();
    });
  }
  ConnectCodeStep(CboData, TxtData, QString::fromUtf16(kRegisterCodeWord), [this] { CboData_GotFocus(); },
                  [this] {
                    if (settings_.unitCode)
                      CheckUnitCodeKeys();
                    else
                      CheckCodeKeys();
                  });

  if (TxtSats) {
    ConnectValueField(
        TxtSats,
        [this] { return QStringLiteral("Ange PROCENT eller [ENTER] för '") + TxtData->text() + settings_.ratePromptTail; },
        [](QString value) {
          // Two integer and two decimal digits give the five-character rate 99.99.
          // FormatNumberField may change value, and every notice it returns is shown.
          qint16 intDigits = 2;
          SignMode signMode = 0;
          for (const Notice& n : FormatNumberField(value, intDigits, 2, signMode)) (void)Show(n);
          return value;
        });
    OnChange(TxtSats, [this] { CheckPercentRateKeys(); });
    EnterToNext(TxtSats, TxtText);
  }

  ConnectValueField(
      TxtText, [this] { return QStringLiteral("Ange TEXT eller [ENTER] för '") + TxtData->text() + settings_.textPromptTail; },
      [this](QString value) {
        (void)Show(PadAfterBlanks(value, qint16(TxtText->maxLength())));
        return Cp1252Upper(value);
      });
  OnChange(TxtText, [this] { TxtText_Change(); });
  // When the text is followed by a one-digit field, Enter goes there; otherwise Enter (key 13) is
  // swallowed by setting k to 0 and the focus goes to "&OK".
  if (FieldAfterText()) {
    EnterToNext(TxtText, FieldAfterText());
  } else {
    OnKeyPress(TxtText, [this](qint16& k) {
      if (k != 13) return;
      k = 0;
      MoveToOk();
    });
  }

  // The one-digit field after the text (pieces code or decimals): full or
  // Enter, "&OK" follows.
  if (QLineEdit* last = FieldAfterText()) {
    // Either the pieces code or the decimals: a full field or Enter goes to "&OK", and Enter is
    // swallowed the same way as in the text field.
    OnChange(last, [this] { CheckOneDigitKeys(); });
    OnKeyPress(last, [this](qint16& k) {
      if (k != 13) return;
      k = 0;
      MoveToOk();
    });
  }
  if (TxtAkod) {
    OnGotFocus(TxtAkod, [this] { TxtAkod_GotFocus(); });
    OnLostFocus(TxtAkod, [this] { TxtAkod_LostFocus(); });
  }
  if (TxtDkod) {
    OnGotFocus(TxtDkod, [this] { TxtDkod_GotFocus(); });
    OnLostFocus(TxtDkod, [this] { TxtDkod_LostFocus(); });
  }

  UseMenuExitPrompt(QString::fromUtf16(kRegisterSystem));
  SetCancelButton(CmdExit);
}

// ---------------------------------------------------------------- helpers

QString RegisterWindow::LanguageText() const { return TxtSkod ? TxtSkod->text() : QString(); }

QString RegisterWindow::RecordKey() const {
  // A row with table code "PT", language "1" and code "a" gives "PT1A". Without a language field
  // the middle part is empty, which matches a key that has no language digit.
  return settings_.tableCode + LanguageText() + Cp1252Upper(TxtData->text());
}

QString RegisterWindow::DeleteQuestionCode() const { return TxtData->text(); }

QWidget* RegisterWindow::FirstKeyField() const {
  // The language field when the row has one, else the code list; start-up and InitRegisterForm
  // both use this as the entry point.
  return TxtSkod ? static_cast<QWidget*>(TxtSkod) : static_cast<QWidget*>(CboData);
}

QLineEdit* RegisterWindow::FirstValueField() const { return TxtSats ? TxtSats : TxtText; }

QLineEdit* RegisterWindow::FieldAfterText() const { return TxtAkod ? TxtAkod : TxtDkod; }

QString RegisterWindow::ListValue() const {
  // List items show the rate (the last five characters of D1) for rate tables, and otherwise the
  // text cut to the text field's length.
  return settings_.rateField ? CurrentRegister.D1.str().right(5)
                             : CurrentRegister.Text.str().left(TxtText->maxLength());
}

QString RegisterWindow::ListItem(const QString& value) const {
  // The code is cut to the code field's length (1 or 2) and joined to the value by one blank, for
  // example "5 SVENSKA".
  return CurrentRegister.Kod.str().right(TxtData->maxLength()) + QLatin1Char(' ') + value;
}

namespace {
const QString kNoUnit = QStringLiteral("··");  // two middle dots: the entry for no unit

bool OnlyMiddleDots(const QString& text) {
  // True for "··", false for "·A" and for empty text, so an empty code is never taken as the
  // no-unit entry.
  return !text.isEmpty() && text.count(QChar(0xB7)) == text.size();
}
}  // namespace

ValidationResult RegisterWindow::TestCode(const QString& code) const {
  // Plain codes must be digits. Unit codes may also be the no-unit dots, which pass with an empty
  // (zero) result.
  if (!settings_.unitCode) return TestDigits(code);
  // Middle dots make the no-unit entry (two of them); blanks, letters and
  // digits a unit.
  if (OnlyMiddleDots(code)) return {};
  return TestBlankLettersDigits(code);
}

void RegisterWindow::CompleteRecord() {
  // Unit tables keep the code a second time in D3; other tables leave D3 untouched.
  if (settings_.unitCode) CurrentRegister.D3 = TxtData->text();  // the unit again
}

// ---------------------------------------------------------------- start-up

bool RegisterWindow::Load() {
  const RegisterSettings& s = settings_;
  // The order of steps is fixed: open files, sign record, languages if any, then rights and the
  // help flags, in the order the row's switch gives. The second help flag is added only when
  // HlpText2 was built.
  StartupPlan plan;
  plan.versionDate = QString::fromUtf16(kRegisterVersionDate);
  plan.resetFields = [this] { InitRegisterForm(); };
  plan.steps.push_back(OpenRegisterFilesStep(LblXfile));
  plan.steps.push_back(ReadSignRecordStep());
  if (s.hasLanguage) plan.steps.push_back(LoadLanguagesStep());
  if (!s.helpFlagBeforeRights) plan.steps.push_back(CheckRightsStep());
  plan.steps.push_back(HelpTextFlagStep(HlpText1));
  if (HlpText2) plan.steps.push_back(HelpTextFlagStep(HlpText2));
  if (s.helpFlagBeforeRights) plan.steps.push_back(CheckRightsStep());
  return RunWindowStartup(this, plan, FirstKeyField());
}

void RegisterWindow::InitRegisterForm() {
  // With the edit timeout the fields are not cleared here. The timer ticks every second but stays
  // stopped until something else starts it.
  if (!settings_.editTimeout) ClearRegisterFields();
  DisableField(FirstKeyField());
  BrqData->setText(settings_.tableCode);
  if (TidVisa) {
    TidVisa->setInterval(1000);
    TidVisa->stop();
  }
}

// ------------------------------------------------------------ language step

void RegisterWindow::CheckLanguageKeys() {
  // The language code is accepted only once the field is full.
  if (DigitsFieldFull(TxtSkod)) AcceptLanguageCode();
}

void RegisterWindow::CheckLanguageDigits() {
  const QString text = TxtSkod->text();
  const ValidationResult r = TestDigits(text);
  if (r.result == 0) {
    // A valid partial entry is left alone; a single valid digit is accepted at once.
    if (text.size() == 1) AcceptLanguageCode();
    return;
  }
  (void)Show(r.notice);
  // Only the last character typed is removed (for "1a", "1" is left), and the cursor goes to the
  // end so typing can go on.
  SetFieldText(TxtSkod, text.left(text.size() - 1));
  TxtSkod->setCursorPosition(int(TxtSkod->text().size()));
}

bool RegisterWindow::CancelToKeyStep() {
  // "&AvBryt" before a code is chosen leads back to the language step.
  if (!settings_.hasLanguage || !CboData->currentText().isEmpty()) return false;
  EnableWhite(TxtSkod);
  TxtSkod->setFocus(Qt::OtherFocusReason);
  return true;
}

// ------------------------------------------------------------ the code list

void RegisterWindow::CboData_GotFocus() {
  HintSelectFromList(settings_.listWord);
  // Focus on the list counts as activity, so the idle count behind the timeout starts again.
  if (settings_.editTimeout) IdleTicks = 0;
  ClearRegisterFields();
  if (TxtSkod) EnableWhite(TxtSkod);
  EnableWhite(TxtData);
  EnableButton(CmdExit, colour::LightYellow);
  // "&AvBryt" leads back to the language step; without one it has nowhere to go.
  if (settings_.hasLanguage) EnableButton(CmdBryt, colour::LightRed);
  qint16 count = 0;
  // LoadCodeList writes the count into ListCount as well, and it is ListCount that is passed on to
  // OfferCodeList.
  LoadCodeList(count);
  OfferCodeList(ListCount);
}

void RegisterWindow::LoadCodeList(qint16& count) {
  // The list is filled from the records whose key starts with table code plus language, each item
  // made by ListItem.
  count = FillCodeList(settings_.tableCode + LanguageText(), [this] { return ListItem(ListValue()); });
  LblIndex->setText(QString::number(count));
  ListCount = count;
}

// ------------------------------------------------------------ choosing a code

void RegisterWindow::CheckCodeKeys() {
  if (DigitsFieldFull(TxtData)) OpenCodeRecord();
}

void RegisterWindow::CheckUnitCodeKeys() {
  const QString text = TxtData->text();
  // A refused character ends the step here. A valid code opens only when all its characters are
  // in: for "A" nothing happens, and for "ab" the field becomes "AB" and the record opens.
  if (CheckFieldCharacters(TxtData, [](const QString& t) {
        return OnlyMiddleDots(t) ? ValidationResult{} : TestBlankLettersDigits(t);
      }) != 0)
    return;
  if (text.size() < TxtData->maxLength()) return;
  SetFieldText(TxtData, Cp1252Upper(text));
  OpenCodeRecord();
}

// ------------------------------------------------------------ opening a record

void RegisterWindow::OpenCodeRecord() {
  // Two blanks typed as a unit code stand for no unit and are turned into the two middle dots
  // before the record opens.
  if (settings_.unitCode && TxtData->text() == QLatin1String("  ")) SetFieldText(TxtData, kNoUnit);
  OpenRecord({CboData, TxtData, TxtSkod});
  const bool title = settings_.titleRecord && TxtData->text() == QLatin1String("0");
  // In mode 2 the list's text names the record by its text, even in rate tables whose items
  // otherwise show the rate, and the text and decimals are made editable.
  if (RecordMode == 2) {
    // The list's text names the opened record by its text, also where the
    // list items show a rate.
    CboData->setEditText(ListItem(CurrentRegister.Text.str().left(TxtText->maxLength())));
    EnableWhite(TxtText);
    if (TxtDkod) EnableWhite(TxtDkod);
  }
  // TxtDkod exists here, because a unit-code row always builds it. The fixed text is 15
  // characters, the text field's length.
  if (settings_.unitCode && TxtData->text() == kNoUnit) {
    // No unit: its text and decimals are fixed, ready to be confirmed.
    TxtText->setText(QStringLiteral("SAKNAR ENHET   "));
    TxtDkod->setText(QStringLiteral("0"));
    DisableField(TxtText);
    DisableField(TxtDkod);
    EnableButton(CmdKlar, colour::LightGreen);
    SuppressEvents = 0;
    CmdKlar->setFocus(Qt::OtherFocusReason);
    return;
  }
  // This covers every record except a title record in mode 1. The focus goes to the rate field
  // when there is one, else to the text.
  if (!(title && RecordMode == 1)) {
    QLineEdit* first = FirstValueField();
    EnableWhite(first);
    SuppressEvents = 0;
    first->setFocus(Qt::OtherFocusReason);
    return;
  }
  // A new title record: its default text, ready to be confirmed.
  TxtText->setText(settings_.defaultTitle);
  // " 0.00" fills all five characters of the rate field.
  if (TxtSats) TxtSats->setText(QStringLiteral(" 0.00"));
  EnableButton(CmdKlar, colour::LightGreen);
  SuppressEvents = 0;
  CmdKlar->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------ value fields

void RegisterWindow::TxtText_Change() {
  // Nothing happens until the text reaches its full length (15 or 20); then the focus moves on
  // without Enter.
  if (TxtText->text().size() < TxtText->maxLength()) return;
  if (QLineEdit* next = FieldAfterText()) {
    EnableWhite(next);
    next->setFocus(Qt::OtherFocusReason);
  } else {
    MoveToOk();
  }
}

void RegisterWindow::CheckPercentRateKeys() {
  QString text = TxtSats->text();
  qint16 intDigits = 2;
  SignMode signMode = 0;
  const NumberCheckResult r = CheckNumberFormat(text, intDigits, 2, signMode);
  if (r.result == 0) {
    // A valid rate moves on only when all five characters are in. A refused one empties the whole
    // field rather than dropping a character.
    if (TxtSats->text().size() == TxtSats->maxLength()) {
      EnableWhite(TxtText);
      TxtText->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  (void)Show(r.notice);
  SetFieldText(TxtSats, QString());
  TxtSats->setFocus(Qt::OtherFocusReason);
}

void RegisterWindow::TxtAkod_GotFocus() {
  // For code 0 the pieces code is forced to "0" and the focus goes straight to "&OK".
  if (TxtData->text() == QLatin1String("0")) {
    SetFieldText(TxtAkod, QStringLiteral("0"));
    PreviousText.clear();
    MoveToOk();
    return;
  }
  Mf->setText(QStringLiteral("Ange ANTAL som DEL av VIRKES-paketet!"));
  // The old value is kept so leaving the field empty puts it back; when it was blank, 1 (a full
  // package) is used.
  PreviousText = TxtAkod->text();
  SetFieldText(TxtAkod, QString());
  if (PreviousText.trimmed().isEmpty()) PreviousText = QStringLiteral("1");
  SetBackColour(TxtAkod, colour::Yellow);
}

void RegisterWindow::CheckOneDigitKeys() {
  if (DigitsFieldFull(FieldAfterText())) MoveToOk();
}

void RegisterWindow::TxtAkod_LostFocus() {
  if (TxtAkod->text().isEmpty()) SetFieldText(TxtAkod, PreviousText);
  const QString value = TxtAkod->text();
  // Only 1, 2 and 4 pass, apart from code 0, which is let through with its forced "0".
  if (value == QLatin1String("1") || value == QLatin1String("2") || value == QLatin1String("4") ||
      TxtData->text() == QLatin1String("0")) {
    if (TxtAkod->isEnabled()) SetBackColour(TxtAkod, colour::White);
    return;
  }
  {
    // "&OK" is taken away under the suppression: Qt moves the focus on from
    // a button that is disabled, and that move is not the user's.
    SuppressEventsHere suppressed;
    DisableButton(CmdKlar);
  }
  ReportText = QStringLiteral("Angivet KOD-värde [ ") + value + QStringLiteral(" ] är EJ tillåtet!") +
               ParagraphBreak + QStringLiteral("Endast [1] [2] [4] tillåts!");
  ShowMessage(ReportText, KindWarning);
  SetFieldText(TxtAkod, QString());
  TxtAkod->setFocus(Qt::OtherFocusReason);
}

void RegisterWindow::TxtDkod_GotFocus() {
  Mf->setText(QStringLiteral("Ange DECIMALER eller [ENTER] för '") + TxtData->text() + settings_.textPromptTail);
  PreviousText = TxtDkod->text();
  SetFieldText(TxtDkod, QString());
  // A single character is compared as a string, so "6" to "9" fall back to "0", as does an empty
  // previous value.
  if (PreviousText.isEmpty() || PreviousText > QLatin1String("5") || PreviousText < QLatin1String("0"))
    PreviousText = QStringLiteral("0");
  SetBackColour(TxtDkod, colour::Yellow);
}

void RegisterWindow::TxtDkod_LostFocus() {
  if (TxtDkod->text().isEmpty()) SetFieldText(TxtDkod, PreviousText);
  // The decimals may go up to 5. A refused value disables "&OK", empties the field and keeps the
  // focus there.
  const ValidationResult r = TestNotAboveMaximum(TxtDkod->text(), QStringLiteral("5"), QStringLiteral("N"));
  if (r.result != 0) {
    {
      // "&OK" is taken away under the suppression, as for the pieces code:
      // the focus is not to stay on it.
      SuppressEventsHere suppressed;
      DisableButton(CmdKlar);
    }
    (void)Show(r.notice);
    SetFieldText(TxtDkod, QString());
    TxtDkod->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (TxtDkod->isEnabled()) SetBackColour(TxtDkod, colour::White);
}

// ------------------------------------------------------------ "&OK"

bool RegisterWindow::RefuseWrite() {
  // The blank-text guard: "&OK" sends the focus back to the text.
  if (!settings_.blankTextGuard || !TxtText->text().trimmed().isEmpty()) return false;
  TxtText->setFocus(Qt::OtherFocusReason);
  return true;
}

// ------------------------------------------------------------ main

int RunRegisterProgram(const QString& program, int argc, char** argv) {
  // The row is looked up by program name, and the window is built from it.
  return RunFamilyProgram<RegisterWindow>(&FindRegisterProgram, program, argc, argv);
}

}  // namespace brq
