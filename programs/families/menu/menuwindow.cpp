/*
 * Builds and runs the module menu window. The layout is made from the frame and button tables,
 * then focus, click and key handlers are attached, and Load runs the start-up: disk units, link
 * area, sign and log files, installed systems, and then the enabling of the buttons each
 * installation allows. A focused program button puts its prompt on the status line and reads its
 * help-text file into the help box. A click fills the link area and starts that program, and the
 * menu ends when the start succeeds. A one-second timer counts idle ticks and returns to the top
 * menu past a limit. Every way out first passes BeginLeaving, which disables the controls and
 * suppresses events.
 */
#include "programs/families/menu/menuwindow.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScopeGuard>
#include <algorithm>
#include <functional>

#include "platform/colours.h"
#include "platform/fonts.h"
#include "platform/painthold.h"
#include "platform/qcp1252.h"
#include "platform/seams.h"
#include "platform/textio.h"
#include "programs/families/menu/systemlog.h"
#include "sub/progload.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "sub/validators.h"
#include "template/fieldcheck.h"
#include "template/layout.h"
#include "template/programapp.h"
#include "template/screenshot.h"
#include "template/standardstartup.h"

namespace brq {

namespace {

constexpr std::uint32_t kBannerYellow = 0x80FFFF;
constexpr std::uint32_t kCodeLabel = 0xFFC0C0;
constexpr std::uint32_t kBannerRed = 0xFF;

// Serves as the system name, as the first three letters of each started program's name and as the
// help-text folder.
const QString kSystem = QStringLiteral("BRQ");

// A value label of the information panel or the status band, in the box
// the design gives it, made as tall as its font needs: the line, and the
// dots and ring of Ä, Ö and Å, which the font draws above its ascent, and
// the descenders; its middle stays where the design put it.
QLabel* MakeValue(QWidget* parent, const char* name, int left, int top, int width, std::uint32_t back,
                  std::uint32_t fore, Qt::Alignment align, int height = 240) {
  QLabel* l = MakeBorderedBox(parent, QLatin1String(name), back, left, top, width, height, FieldFont(), fore);
  l->setMargin(0);
  l->setIndent(1);
  l->setAlignment(align | Qt::AlignVCenter);
  const QFontMetrics m(l->font());
  const QRect ink = m.tightBoundingRect(QStringLiteral("ÅÄÖÉgjpqy"));
  // Measures how far the ink reaches above the ascent or below the descent. For example, ink with
  // top -15 and ascent 13 gives 2. The larger overshoot is added on both sides so the text stays
  // centred.
  const int spare = std::max({0, -ink.top() - m.ascent(), ink.bottom() + 1 - m.descent()});
  const int needed = m.height() + 2 * spare + 2 * l->frameWidth();
  // The box only ever grows, and it moves up by half the growth. For example, 16 pixels needing 20
  // moves y up 2. An odd growth of 3 moves y up 1, so the extra pixel goes to the bottom.
  if (needed > l->height()) l->setGeometry(l->x(), l->y() - (needed - l->height()) / 2, l->width(), needed);
  return l;
}

// Every caption label of the panels is drawn in NoteGrey.
QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text, int left, int top) {
  QLabel* l = MakeLabel(parent, name, text, left, top);
  SetForeColour(l, colour::NoteGrey);
  return l;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                        int height, const QFont& font) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setFont(font);
  b->setAutoDefault(false);
  Place(b, left, top, width, height);
  return b;
}

// A group frame: its Click focuses the group's first button.
class FrameLabel : public QLabel {
 public:
  explicit FrameLabel(QWidget* parent) : QLabel(parent) {}
  std::function<void()> onClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The click fires only when the left button is released inside the label, so a press dragged
    // off the frame does nothing. A frame without onClick ignores clicks.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
  }
};

}  // namespace

// BuildWindow must come first: ConnectHandlers indexes ProgramButtons and Frames, which
// BuildWindow fills.
MenuWindow::MenuWindow() : MasterWindow(QStringLiteral("BRQMENYN"), 10590, 9390) {
  BuildWindow();
  ConnectHandlers();
}

// ------------------------------------------------------------------ layout

void MenuWindow::BuildWindow() {
  // Top band.
  LblPfx = MakeLabel(this, QStringLiteral("LblPfx"), kSystem, 0, 0, 1005, 510,
                     SystemFont(QStringLiteral("Arial"), 20.25, true));
  LblPfx->setFrameStyle(QFrame::Box | QFrame::Plain);
  LblPfx->setAlignment(Qt::AlignCenter);
  SetForeColour(LblPfx, colour::White);

  QLabel* banner = MakeBorderedBox(this, QStringLiteral("LblTitel"), kBannerYellow, 1035, 0, 7035, 510);
  // The title is six coloured labels in a row, indented 90 twips. The closing stretch keeps them
  // packed to the left.
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(TwipsToPixels(90), 0, 0, 0);
  row->setSpacing(0);
  const QFont bannerFont = SystemFont(QStringLiteral("Arial Black"), 20.25, true);
  const struct {
    const char* name;
    const char16_t* text;
    std::uint32_t colour;
  } pieces[] = {{"LblTitel1", u"B", kBannerRed},      {"LblTitel2", u"a", colour::Navy},
                {"LblTitel3", u"RQ", kBannerRed},     {"LblTitel4", u"vist", colour::Navy},
                {"LblTitel5", u"-", colour::NoteGrey},   {"LblTitel6", u"program", colour::Navy}};
  for (const auto& p : pieces) {
    // Each piece is made at zero size; the row layout gives it its size and position.
    QLabel* l = MakeLabel(banner, QLatin1String(p.name), QString::fromUtf16(p.text), 0, 0, 0, 0, bannerFont);
    SetForeColour(l, p.colour);
    row->addWidget(l);
  }
  row->addStretch();

  MakeBorderedBox(this, QStringLiteral("RamProg"), colour::Teal, 8100, 0, 2490, 510);
  const QFont smallButton = SystemFont(QStringLiteral("Calibri"), 9, true);
  CmdProg = MakeButton(this, QStringLiteral("CmdProg"), QStringLiteral("&Starta"), 8145, 45, 1185, 420, smallButton);
  CmdHelp = MakeButton(this, QStringLiteral("CmdHelp"), QStringLiteral("&Hjälp"), 9360, 45, 1185, 420, smallButton);
  CmdHelp->setToolTip(QStringLiteral("Tryck HJÄLP för INFORMATION om GRINDVAK-programmet!"));

  // Information panel.
  MakeBorderedBox(this, QStringLiteral("RamInfo"), colour::WindowGrey, 45, 540, 10500, 1185);
  MakeCaption(this, "Label1", QStringLiteral("Signatur:"), 135, 645);
  LblSgtid = MakeValue(this, "LblSgtid", 960, 630, 630, colour::LightYellow, colour::DarkGrey, Qt::AlignRight);
  LblSnamn = MakeValue(this, "LblSnamn", 1635, 630, 4545, colour::White, colour::DarkGrey, Qt::AlignLeft);
  MakeCaption(this, "Label2", QStringLiteral("Installation:"), 135, 1410);
  LblFtgid = MakeValue(this, "LblFtgid", 1170, 1395, 495, colour::PanelGrey, colour::DarkGrey, Qt::AlignHCenter);
  LblStart = MakeValue(this, "LblStart", 1710, 1395, 495, colour::LightYellow, colour::NoteGrey, Qt::AlignHCenter);
  LblInamn = MakeValue(this, "LblInamn", 2250, 1395, 4545, colour::PanelGrey, colour::NoteGrey, Qt::AlignLeft);
  MakeCaption(this, "Label3", QStringLiteral("Program:"), 8190, 645);
  LblArb = MakeValue(this, "LblArb", 9000, 630, 180, colour::White, colour::Black, Qt::AlignHCenter);
  LblPgm = MakeValue(this, "LblPgm", 9225, 630, 180, colour::White, colour::Black, Qt::AlignHCenter);
  MakeCaption(this, "Label4", QStringLiteral("Databas:"), 8415, 1425);
  LblReg = MakeValue(this, "LblReg", 9225, 1395, 180, colour::White, colour::Black, Qt::AlignHCenter);

  QLabel* calendarFrame = MakeBorderedBox(this, QStringLiteral("RamKalender"), colour::Blue, 9485, 595, 1020, 1065);
  const QString calendarTip =
      QStringLiteral("Visat DATUM kan ÄNDRAS för WINDOWS visat DATUM och TID via JUSTERA-funktionen! ");
  // The same tip is set on the frame and on the calendar, so hovering over either shows it.
  calendarFrame->setToolTip(calendarTip);
  Kalender = new TodayCalendar(this);
  Kalender->setObjectName(QStringLiteral("Kalender"));
  Kalender->setFont(SystemFont(QStringLiteral("MS Sans Serif"), 5.25, false));
  // Only the first date is set here; TidVisa_Timer refreshes it every second.
  Kalender->SetToday(TheClock().Now().date());
  Kalender->setToolTip(calendarTip);
  Place(Kalender, 9515, 595, 960, 1035);

  // Menu area.
  MakeBorderedBox(this, QStringLiteral("RamMeny1"), colour::PanelGrey, 45, 1755, 3030, 6765);
  MakeBorderedBox(this, QStringLiteral("RamMeny2"), colour::PanelGrey, 3105, 1755, 3030, 6765);
  MakeBorderedBox(this, QStringLiteral("RamMeny3"), colour::PanelGrey, 6165, 6615, 3030, 1905);
  MakeBorderedBox(this, QStringLiteral("RamNotera"), colour::WindowGrey, 9225, 6615, 1320, 1905);
  QLabel* note = MakeLabel(this, QStringLiteral("LblNotera"), QStringLiteral("Via F01 program- met kan borttag av TabellKoder utföras!"),
                           9270, 6705, 1230, 1725, SystemFont(QStringLiteral("Calibri"), 8.25, false));
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetForeColour(note, colour::Black);

  HlpText = new QPlainTextEdit(this);
  HlpText->setObjectName(QStringLiteral("HlpText"));
  // HlpText is only ever a display: its GotFocus handler passes the focus on to a button.
  HlpText->setReadOnly(true);
  HlpText->setTabChangesFocus(true);
  HlpText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont helpFont = SystemFont(QStringLiteral("Calibri"), 8.25, true);
  helpFont.setItalic(true);
  HlpText->setFont(helpFont);
  Place(HlpText, 6165, 1755, 4380, 4830);
  SetBackColour(HlpText, colour::LightGrey);
  SetForeColour(HlpText, colour::Black);

  const QFont frameFont = LabelFont();
  // Frames are pushed in table order, so Frames[i] is MenuFrames()[i]. Load relies on this when it
  // relabels Frames[1] (FraNR2).
  for (const MenuFrame& f : MenuFrames()) {
    auto* frame = new FrameLabel(this);
    frame->setObjectName(QLatin1String(f.name));
    frame->setTextFormat(Qt::PlainText);
    frame->setFont(frameFont);
    frame->setText(QString::fromUtf16(f.caption));
    frame->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    frame->setIndent(TwipsToPixels(60));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setFocusPolicy(Qt::NoFocus);
    Place(frame, f.left, f.top, f.width, f.height);
    SetBackColour(frame, f.colour);
    SetForeColour(frame, colour::White);
    Frames.push_back(frame);
  }
  const QFont buttonFont = SystemFont(QStringLiteral("Calibri"), 9.75, true);
  for (const MenuButton& b : MenuButtons()) {
    // F01 is made 390 twips tall; every other program button is 375.
    const int height = QLatin1String(b.code) == QLatin1String("F01") ? 390 : 375;
    QPushButton* button = MakeButton(this, MenuButtonName(b), MenuButtonCaption(b), b.left, b.top, 2535, height,
                                     buttonFont);
    // ProgramButtons[i] is the button of MenuButtons()[i]. Button, ConnectHandlers and EnableMenu
    // all depend on this pairing.
    ProgramButtons.push_back(button);
  }

  // Bottom band.
  MakeBorderedBox(this, QStringLiteral("RamHjalp"), colour::WindowGrey, 45, 8550, 5955, 510);
  MakeCaption(this, "Label5", QStringLiteral("HjälpText:"), 135, 8700);
  // The loop runs over the addresses of the two members, so one body creates both flag boxes. The
  // maximum length of 1 is what FlagChange compares against to tell that a box is full.
  for (QLineEdit** box : {&TxtHelp, &TxtMeny}) {
    *box = new QLineEdit(this);
    (*box)->setObjectName(box == &TxtHelp ? QStringLiteral("TxtHelp") : QStringLiteral("TxtMeny"));
    (*box)->setMaxLength(1);
    (*box)->setFont(FieldFont());
    (*box)->setAlignment(Qt::AlignCenter);
    Place(*box, box == &TxtHelp ? 1050 : 1395, 8650, 270, 315);
  }
  HlpText2 = MakeLabel(this, QStringLiteral("HlpText2"), QStringLiteral("Ange J/N för Formu- lärHjälpTexterna!"), 1755,
                       8595, 1455, 420);
  HlpText1 = MakeLabel(this, QStringLiteral("HlpText1"),
                       QStringLiteral("IntraStat och IncoTerms används endast för ExportHantering!"), 3255, 8595, 2700,
                       420);
  MakeBorderedBox(this, QStringLiteral("RamExit"), colour::Teal, 6030, 8550, 4515, 510);
  HlpText3 = MakeLabel(this, QStringLiteral("HlpText3"), QStringLiteral("Tryck på ÅterKnappen för åter till HUV-menyn!"),
                       6075, 8595, 1890, 420);
  // All three hints share the navy font. HlpText3 is made white afterwards because it sits on the
  // teal RamExit box.
  for (QLabel* hint : {HlpText1, HlpText2, HlpText3}) {
    hint->setWordWrap(true);
    hint->setFont(SystemFont(QStringLiteral("MS Sans Serif"), 6.75, true));
    SetForeColour(hint, colour::Navy);
  }
  SetForeColour(HlpText3, colour::White);
  // CmdExit, Mb and Mf belong to the base window; here they are only restyled and placed.
  CmdExit->setText(QStringLiteral("ST&ÄNG"));
  CmdExit->setFont(smallButton);
  CmdExit->setAutoDefault(false);
  Place(CmdExit, 8010, 8595, 1230, 420);
  CmdExit->raise();  // made with the window, before its box
  CmdAter = MakeButton(this, QStringLiteral("CmdÅter"), QStringLiteral("&ÅTER"), 9270, 8595, 1230, 420, smallButton);

  // Status band.
  Place(Mb, 45, 9090, 7675, 285);
  Place(Mf, 105, 9120, 7555, 225);
  LblTime = MakeValue(this, "LblTime", 7705, 9090, 675, colour::PanelGrey, colour::DarkGrey, Qt::AlignRight, 285);
  CmdHide = MakeButton(this, QStringLiteral("CmdHide"), QStringLiteral("!"), 8415, 9100, 290, 255,
                       SystemFont(QStringLiteral("Courier New"), 8.25, false));
  SetBackColour(CmdHide, colour::PanelGrey);
  CmdHide->setToolTip(QStringLiteral("Tryck [!] för ÅTERGÅ till PROGRAM-knappen!"));
  LblKlocka = MakeValue(this, "LblKlocka", 8725, 9090, 1275, colour::PanelGrey, colour::DarkGrey, Qt::AlignHCenter, 285);
  LblPmdl = MakeValue(this, "LblPmdl", 9985, 9090, 555, kCodeLabel, colour::Black, Qt::AlignHCenter, 285);
  // Mb is lowered and Mf raised so the status text sits on top of its band.
  Mb->lower();
  Mf->raise();

  // Only the callback is set here; StartIdleClock sets the interval and starts the timer.
  TidVisa = new ProgramTimer(this, [this] { TidVisa_Timer(); });
  TidVisa->setObjectName(QStringLiteral("TidVisa"));

  // Tab order: the program buttons in their groups, then the top and bottom
  // buttons; the focus trap "!" last, which leads back to CmdV01.
  QList<QWidget*> order;
  for (QPushButton* b : ProgramButtons) order << b;
  order << CmdProg << CmdHelp << TxtHelp << TxtMeny << CmdExit << CmdAter << CmdHide;
  // Each control is chained to the one before it. That gives 28 program buttons, then the seven
  // others, ending at the trap CmdHide.
  for (int i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
  // Click-only focus keeps the help box out of the Tab chain.
  HlpText->setFocusPolicy(Qt::ClickFocus);
}

// A linear search over the codes returns the paired button, or nullptr for an unknown code.
// Callers that pass "V01" or "F01" use the result directly.
QPushButton* MenuWindow::Button(const QString& code) const {
  const auto& buttons = MenuButtons();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (QLatin1String(buttons[i].code) == code) return ProgramButtons[i];
  return nullptr;
}

// A gated button is allowed only when its system's flag is exactly 1.
bool MenuWindow::ButtonAllowed(const MenuButton& b) const {
  switch (b.gate) {
    case MenuGate::Always: return true;
    case MenuGate::RZQ: return InstalledRZQ == 1;
    case MenuGate::WXB: return InstalledWXB == 1;
    case MenuGate::HJQ: return InstalledHJQ == 1;
  }
  // Reached only for a value outside the four enumerators.
  return false;
}

// ---------------------------------------------------------------- handlers

void MenuWindow::ConnectHandlers() {
  const auto& buttons = MenuButtons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const MenuButton& b = buttons[i];
    QPushButton* button = ProgramButtons[i];
    // b refers to a row of the static table, which lives for the whole run, so the lambda keeps
    // pointing at the right row.
    OnGotFocus(button, [this, &b, button] { ProgramButton_GotFocus(b, button); });
    OnLostFocus(button, [button] {
      // A button that DisableMenu greyed while it had the focus stays grey.
      if (button->isEnabled()) SetBackColour(button, colour::PanelGrey);
      IdleTicks = 0;
    }, Suppression::Exempt);
    // A click starts the clicked button's own program, whichever control
    // had the focus before.
    connect(button, &QPushButton::clicked, this, [this, &b] {
      CurrentMenuCode = QLatin1String(b.code);
      StartMenuProgram(CurrentMenuCode);
    });
  }

  for (size_t i = 0; i < Frames.size(); ++i) {
    // The name is copied into the lambda. Each click looks the button up by object name, and a
    // missing or disabled button leaves the click without effect.
    const QString first = QLatin1String(MenuFrames()[i].firstButton);
    static_cast<FrameLabel*>(Frames[i])->onClick = [this, first] {
      QPushButton* b = findChild<QPushButton*>(first);
      if (b && b->isEnabled()) b->setFocus(Qt::MouseFocusReason);
    };
  }

  OnGotFocus(HlpText, [this] {
    // The focus goes to the first enabled of V01, F01 and "ST&ÄNG". When none of them is enabled,
    // the focus stays in the help box.
    for (QPushButton* b : {Button(QStringLiteral("V01")), Button(QStringLiteral("F01")), CmdExit}) {
      if (b->isEnabled()) {
        b->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
  });

  OnGotFocus(CmdProg, [this] {
    Mf->setText(QStringLiteral("Tryck [STARTA] för STARTA en KOPIA av MENY-programmet!"));
    IdleTicks = 0;
    ClearHelpBox();
  });
  connect(CmdProg, &QPushButton::clicked, this, [this] { CmdProg_Click(); });

  OnGotFocus(CmdHelp, [this] {
    Mf->setText(QStringLiteral("Tryck [HJÄLP] för VISA avsedd HJÄLP-text!"));
    IdleTicks = 0;
  });
  connect(CmdHelp, &QPushButton::clicked, this, [this] { CmdHelp_Click(); });

  OnGotFocus(CmdAter, [this] {
    Mf->setText(QStringLiteral("Tryck [ÅTER] för ÅTER till HUV-menyn!"));
    IdleTicks = 0;
    ClearHelpBox();
  });
  connect(CmdAter, &QPushButton::clicked, this, [this] { ReturnToTopMenu(); });
  SetCancelButton(CmdAter);

  OnGotFocus(CmdExit, [this] {
    HintCloseButton();
    LblPmdl->clear();
    IdleTicks = 0;
    ClearHelpBox();
  });

  // The last Tab stop sends the focus back to V01.
  FocusTrap(CmdHide, Button(QStringLiteral("V01")));

  for (QLineEdit* box : {TxtHelp, TxtMeny}) {
    OnGotFocus(box, [this, box] { FlagGotFocus(box); });
    OnChange(box, [this, box] { FlagChange(box); });
    OnLostFocus(box, [this, box] { FlagLostFocus(box); });
  }
  EnterToNext(TxtHelp, TxtMeny);
  // Enter (13) in TxtMeny is swallowed. Moving the focus to V01 then fires TxtMeny's LostFocus,
  // which checks the flag and writes it.
  OnKeyPress(TxtMeny, [this](qint16& k) {
    if (k != 13) return;
    k = 0;
    Button(QStringLiteral("V01"))->setFocus(Qt::OtherFocusReason);
  });
}

void MenuWindow::ProgramButton_GotFocus(const MenuButton& b, QPushButton* button) {
  Mf->setText(QString::fromUtf16(b.prompt));
  CurrentMenuCode = QLatin1String(b.code);
  // The menu flag is passed on: with "N", the help text stops at its first empty line.
  ShowProgramHelp(kSystem, CurrentMenuCode, TxtMeny->text());
  SetBackColour(button, colour::LightYellow);
}

// ---------------------------------------------------------------- start-up

bool MenuWindow::Load() {
  // The window is drawn once, when its start-up is done (or a message of
  // the start-up is shown over it).
  PaintHold hold(this);
  // A leave asked while the start-up waits for the server is the start-up's
  // to make (sub/states.h): the step answers 20 and the start-up leaves.
  // Every way out of the start-up ends it first (StartupFailed); the end of
  // the program in the middle of a step ends it as a failed one.
  StartupUnderWay = 1;
  auto endedInAStep = qScopeGuard([] { (void)EndFailedStartup(); });
  StartRuntime(QStringLiteral("2022-10-16"));
  // StartIdleClock disables the whole menu, so no button can be used during the start-up until
  // EnableMenu runs.
  StartIdleClock();
  qint16 result = 0;
  ReadDiskUnits(result);
  // Each step reports through result, and a value above zero means that step failed.
  if (result > 0) StartupFailed();
  ReadLinkArea(result);
  if (result > 0) StartupFailed();
  ShowDriveLabels();
  ShowHelpLabels(HelpTextFlag);
  LblSgtid->setText(FixText(UserSign, 4));
  LblSnamn->setText(FixText(UserName, 30));
  LblInamn->setText(FixText(InstallationName, 30));
  // Channel 1 is the sign file and channel 2 the log file. ApplyFlag and CmdExit_Click write to
  // them later by the same numbers.
  OpenSignFile(1, result);
  if (result > 0) StartupFailed();
  ReadSignRecord(1, result);
  if (result > 0) StartupFailed();
  OpenLogFile(2, result);
  if (result > 0) StartupFailed();
  LblFtgid->setText(CurrentSign.Field(kCompanyId));
  LblStart->setText(CurrentSign.Field(kStartCode));
  // SetFlagText suppresses events, so loading the flags does not run FlagChange.
  SetFlagText(TxtHelp, CurrentSign.Field(kHelpTextFlag));
  PaintFlag(TxtHelp);
  SetFlagText(TxtMeny, CurrentSign.Field(kMenuTextFlag));
  PaintFlag(TxtMeny);
  if (CurrentSign.Field(kAllowBrqPrograms) == QLatin1String("N")) {
    // The paint hold is released before the message so the window is drawn under it.
    hold.Release();
    ShowMessage(QStringLiteral("Angivet SIGNATUR-identitet '") + UserSign +
                    QStringLiteral("' är EJ godkänd ANVÄNDARE av BRQ-modulen!"),
                KindWarning);
    StartupFailed();
  }
  LoadInstalledModules(result);
  // A file without any code has had its messages (its reader's result is 0
  // then): the start ends as for a missing file. A file that lists only
  // options runs the menu with every system off, its buttons gated so.
  if (result > 0 || InstalledModules.ModuleCount + InstalledModules.OptionCount == 0) StartupFailed();
  // Only the frame is relabelled and greyed; the I-buttons still follow ButtonAllowed.
  if (InstalledRZQ != 1) {
    QLabel* intrastat = Frames[1];
    intrastat->setText(QStringLiteral("Ej installerad"));
    SetBackColour(intrastat, colour::LightGrey);
  }
  EnableMenu();
  SuppressEvents = 0;
  // With events no longer suppressed, focusing V01 runs its GotFocus handler, so the first prompt
  // and help text show at once.
  Button(QStringLiteral("V01"))->setFocus(Qt::OtherFocusReason);
  // Marks the user as admitted; only then does "ST&ÄNG" clear the log and write the sign-off.
  ready_ = true;
  StartupFinished();
  hold.Release();
  StartupUnderWay = 0;
  endedInAStep.dismiss();
  PressLeaveAskedInWait();
  SaveScreenshotWhenAsked(this);
  return true;
}

void MenuWindow::StartupFailed() {
  // The start-up is over before the menu leaves: a wait for the server on
  // the way out is an ordinary one. "ST&ÄNG" that gave the start-up's wait
  // for the server up closes the menu; "&ÅTER", Escape and any other
  // failure return to the top menu.
  if (EndFailedStartup() == CmdExit) CmdExit_Click();
  ReturnToTopMenu();
}

void MenuWindow::StartIdleClock() {
  DisableMenu();
  TidVisa->setInterval(1000);
  TidVisa->start();
  // At 1000 ms per tick, 1200 ticks means 20 minutes without a handler resetting IdleTicks.
  IdleLimit = 1200;
  IdleTicks = 0;
}

void MenuWindow::DisableMenu() {
  // The focus waits on the window itself: Qt would hand it on to the next
  // control that is still enabled when the focused one is disabled.
  if (QWidget* f = focusWidget(); f && f != this) setFocus(Qt::OtherFocusReason);
  // TxtMeny is not disabled here, so it keeps its state through a disable; EnableMenu enables both
  // boxes.
  TxtHelp->setEnabled(false);
  for (QPushButton* b : {CmdProg, CmdHelp, CmdExit, CmdAter}) DisableButton(b);
  for (QPushButton* b : ProgramButtons) DisableButton(b);
  YieldToUi();
}

void MenuWindow::EnableMenu() {
  TxtHelp->setEnabled(true);
  TxtMeny->setEnabled(true);
  EnableButton(CmdProg, colour::ButtonBlue);
  EnableButton(CmdHelp, colour::LightGreen);
  EnableButton(CmdExit, colour::LightRed);
  EnableButton(CmdAter, colour::LightYellow);
  const auto& buttons = MenuButtons();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (ButtonAllowed(buttons[i])) EnableButton(ProgramButtons[i], colour::PanelGrey);
  YieldToUi();
}

void MenuWindow::ShowDriveLabels() {
  // Only the first character of each drive is shown.
  LblArb->setText(DiskUnits.WorkDriveA.left(1));
  LblPgm->setText(ProgramDrive.left(1));
  LblReg->setText(DataDrive.left(1));
  // "A" paints green, "N" paints red, and any other mode letter leaves the colours as the design
  // set them.
  if (ModeLetter == QLatin1String("A")) {
    SetBackColour(LblPfx, colour::Green);
    SetBackColour(LblPgm, colour::LightGreen);
    SetBackColour(LblReg, colour::LightGreen);
  } else if (ModeLetter == QLatin1String("N")) {
    SetBackColour(LblPfx, colour::Red);
    SetBackColour(LblPgm, colour::LightRed);
    SetBackColour(LblReg, colour::LightRed);
  }
  YieldToUi();
}

void MenuWindow::ShowHelpLabels(const QString& flag) {
  // Anything but exactly "N", including an empty flag, enables the hints.
  const bool enabled = flag != QLatin1String("N");
  for (QLabel* hint : {HlpText1, HlpText2, HlpText3}) hint->setEnabled(enabled);
}

void MenuWindow::BeginLeaving() {
  // leaving_ stops the idle timer's ticks. CmdHide is disabled here, and EnableMenu never enables
  // it again.
  leaving_ = true;
  DisableButton(CmdExit);
  CmdHide->setEnabled(false);
  SuppressEvents = 1;
  DisableMenu();
}

void MenuWindow::ReturnToTopMenu() {
  PaintHold hold(this);
  BeginLeaving();
  // Hands control to HUVMENYN of system HUV in mode "S" once every channel is closed.
  TargetProgram = FixText(QStringLiteral("HUVMENYN"), 8);
  TargetSystem = QStringLiteral("HUV");
  StartMode = QStringLiteral("S");
  CloseAllChannels();
  ReturnToMenu();
}

// ------------------------------------------------------------ idle clock

void MenuWindow::TidVisa_Timer() {
  if (leaving_ || !TickMayRun()) return;
  ++IdleTicks;
  // Past the limit the menu returns to the top menu; the labels below are still updated on that
  // tick.
  if (IdleTicks > IdleLimit) ReturnToTopMenu();
  LblTime->setText(QString::number(IdleTicks));
  const QDateTime now = TheClock().Now();
  LblKlocka->setText(now.toString(QStringLiteral("HH:mm:ss")));
  Kalender->SetToday(now.date());
}

// ------------------------------------------------------- program buttons

void MenuWindow::StartMenuProgram(QString& code) {
  // The menu ends as soon as the program is started: it is not drawn again
  // in its leaving colours first (a message of a failed start draws it).
  PaintHold hold(this);
  // Everything is disabled before the launch, so no second click can start another program while
  // this one starts.
  BeginLeaving();
  LaunchProgram(LinkPrefix, kSystem, code, QStringLiteral("00"), StartResult);
  // A result of zero or less means the program was started, and the menu ends.
  if (StartResult <= 0) TerminateProgram();
  // Not started (the message has been shown): the menu is back, the focus on
  // "&ÅTER"; the focus trap stays disabled for the rest of the run.
  leaving_ = false;
  EnableMenu();
  SuppressEvents = 0;
  CmdAter->setFocus(Qt::OtherFocusReason);
}

void MenuWindow::LaunchProgram(QString& prefix, const QString& system, const QString& code, const QString& suffix,
                               qint16& result) {
  PrepareLinkArea(prefix, system);
  // For example, "BRQ", "V01" and "00" give "BRQV0100", eight characters.
  TargetProgram = FixText(system + code + suffix, 8);
  ChainProgram = TargetProgram;
  StartProgramAndRelease(result);
}

void MenuWindow::PrepareLinkArea(const QString& prefix, const QString& system) {
  CloseTextFile(0);
  // The last five characters of the menu's own name choose its exit code. For example, "BRQMENYN"
  // gives "MENYN", which gives "H". Any other ending leaves ExitCode unchanged.
  const QString ending = FixText(ProgramName, 8).right(5);
  if (ending == QLatin1String("MENYN"))
    ExitCode = QStringLiteral("H");
  else if (ending == QLatin1String("TOOLS"))
    ExitCode = QStringLiteral("T");
  else if (ending == QLatin1String("00000"))
    ExitCode = QStringLiteral("U");
  // Every link field is reset to blanks of its width (60 for the parameter, 8 for each program) or
  // to zero, so nothing from an earlier start carries over.
  Link.LinkParameter = QString(60, QLatin1Char(' '));
  Link.ChainProgram = QString(8, QLatin1Char(' '));
  Link.ReturnProgram = QString(8, QLatin1Char(' '));
  Link.TargetSystem = system;
  Link.MenuSystem = system;
  Link.LinkPrefix = FixText(prefix, 3);
  Link.HelpTextFlag = CurrentSign.Field(kHelpTextFlag);
  Link.Char1 = QStringLiteral(" ");
  Link.Char2 = QStringLiteral(" ");
  Link.Line2Mark = QStringLiteral(" ");
  Link.Line3Mark = QStringLiteral(" ");
  Link.LinkTail.clear();
  Link.LinkString.clear();
  Link.Int1 = Link.Int2 = 0;
  Link.Single1 = Link.Single2 = 0;
  Link.Double1 = Link.Double2 = 0;
  StartMode = QStringLiteral("P");
  YieldToUi();
}

void MenuWindow::StartProgramAndRelease(qint16& result) {
  StartLinkedProgram(result);
  // Once the program has started, this menu's channels are released for it.
  if (result <= 0) CloseAllChannels();
}

void MenuWindow::CmdProg_Click() {
  // The focus is parked on V01 before the start. The result of starting a copy of BRQMENYN is not
  // checked here.
  Button(QStringLiteral("V01"))->setFocus(Qt::OtherFocusReason);
  YieldToUi();
  TargetSystem = kSystem;
  TargetProgram = FixText(kSystem + QStringLiteral("MENYN"), 8);
  ExitCode = QStringLiteral("M");
  StartMode = QStringLiteral("P");
  StartLinkedProgram(StartResult);
}

void MenuWindow::CmdHelp_Click() {
  Button(QStringLiteral("V01"))->setFocus(Qt::OtherFocusReason);
  YieldToUi();
  StartHelpProgram();
}

// ---------------------------------------------------------- help panel

void MenuWindow::ClearHelpBox() {
  // When file errors were off, they are turned on and FileErrorsTaken records it. ShowProgramHelp
  // then turns them off again after its read. For example, 0 on entry becomes 1 during the read
  // and 0 afterwards.
  if (ShowFileErrors == 1) {
    FileErrorsTaken = 0;
  } else {
    ShowFileErrors = 1;
    FileErrorsTaken = 1;
  }
  HlpText->setEnabled(false);
  SetForeColour(HlpText, colour::Black);
  SetBackColour(HlpText, colour::LightGrey);
  helpPanelText_.clear();
  HlpText->clear();
  YieldToUi();
}

void MenuWindow::ShowProgramHelp(const QString& system, const QString& code, const QString& menuFlag) {
  LblPmdl->setText(code);
  // For example, code V01 reads WorkDrive\WINVENK\HELPTEXT\BRQ\BRQV0100.PHT.
  const QString path = WorkDrive + QStringLiteral("\\WINVENK\\HELPTEXT\\") + system + QLatin1Char('\\') + system +
                       code + QStringLiteral("00.PHT");
  SetMasterEnabled(false);
  ClearHelpBox();
  QString text;
  if (!FileExistsLogical(path)) {
    text = QStringLiteral("Program '") + system + code + QStringLiteral("' har EJ någon HJÄLP-text!");
    SetBackColour(HlpText, colour::LightRed);
  } else {
    SetBackColour(HlpText, colour::White);
    qint16 result = 0;
    OpenTextFile(1, QStringLiteral("R"), path, result);
    if (result == 0) {
      int lines = 0;
      // Reading stops at a read error, at an empty line when the menu flag is "N", at a "Knappar"
      // or "Obs" line, or after 35 lines. In the last case ten middle dots replace the 36th line.
      while (!TextAtEnd(1)) {
        QString line;
        if (!TextLineInput(1, line)) {
          ReportReadError(path, QStringLiteral("HELPTEXT"), result);
          break;
        }
        if (line.isEmpty() && menuFlag == QLatin1String("N")) break;
        if (line == QLatin1String("Knappar") || line == QLatin1String("Obs")) break;
        if (++lines > 35) {
          text += QString(10, QChar(0x00B7));
          break;
        }
        text += line + QStringLiteral("\r\n");
      }
      CloseTextFile(1);
    }
  }
  // helpPanelText_ keeps the CR LF endings; the box gets plain line feeds.
  helpPanelText_ = text;
  HlpText->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  if (FileErrorsTaken == 1) ShowFileErrors = 0;
  HlpText->setEnabled(true);
  SetMasterEnabled(true);
  YieldToUi();
}

// ------------------------------------------------------- the two flags

void MenuWindow::SetFlagText(QLineEdit* box, const QString& text) {
  // The old value is restored rather than cleared, so a call made while events are already
  // suppressed keeps them suppressed.
  const qint16 saved = SuppressEvents;
  SuppressEvents = 1;
  box->setText(text);
  SuppressEvents = saved;
}

void MenuWindow::PaintFlag(QLineEdit* box) {
  (void)TestYesNo(box->text());
  SetForeColour(box, std::uint32_t(YesNoForeColour));
  SetBackColour(box, std::uint32_t(YesNoBackColour));
}

void MenuWindow::FlagGotFocus(QLineEdit* box) {
  Mf->setText(box == TxtHelp ? QStringLiteral("Ange [J] eller [N] för VISA avsedda HJÄLP-texter!")
                             : QStringLiteral("Ange [J] eller [N] för VISA avsedda MENY-texter!"));
  IdleTicks = 0;
  ClearHelpBox();
  // TxtMeny is disabled while TxtHelp is edited, so the flags are answered in order: help first,
  // then menu.
  if (box == TxtHelp) TxtMeny->setEnabled(false);
  SavedFlagValue = box->text();
  SetFlagText(box, QString());
  SuppressEvents = 0;
  // The box is emptied so that one keystroke fills it. The value to restore falls back to "J" when
  // it was neither "J" nor "N".
  if (SavedFlagValue != QLatin1String("N") && SavedFlagValue != QLatin1String("J")) SavedFlagValue = QStringLiteral("J");
  SetForeColour(box, colour::Black);
  SetBackColour(box, colour::Yellow);
}

void MenuWindow::FlagChange(QLineEdit* box) {
  // "+" and "-" are shortcuts for "J" and "N". A full box (one character) moves on: TxtHelp to
  // TxtMeny, TxtMeny to V01.
  if (box->text() == QLatin1String("+")) SetFlagText(box, QStringLiteral("J"));
  if (box->text() == QLatin1String("-")) SetFlagText(box, QStringLiteral("N"));
  if (box->text().size() != box->maxLength()) return;
  if (box == TxtHelp) {
    TxtMeny->setEnabled(true);
    SetBackColour(TxtMeny, colour::White);
    TxtMeny->setFocus(Qt::OtherFocusReason);
  } else {
    Button(QStringLiteral("V01"))->setFocus(Qt::OtherFocusReason);
  }
}

void MenuWindow::FlagLostFocus(QLineEdit* box) {
  // A box left empty gets its saved value back; otherwise it is upper-cased, so "j" becomes "J".
  SetFlagText(box, box->text().isEmpty() ? SavedFlagValue : Cp1252Upper(box->text()));
  SuppressEvents = 0;
  if (box == TxtHelp)
    ApplyHelpFlag();
  else
    ApplyMenuFlag();
}

void MenuWindow::ApplyHelpFlag() { ApplyFlag(TxtHelp); }
void MenuWindow::ApplyMenuFlag() { ApplyFlag(TxtMeny); }

void MenuWindow::ApplyFlag(QLineEdit* box) {
  const ValidationResult checked = TestYesNo(box->text());
  // An invalid answer shows the notice, empties the box and holds the focus there until a valid
  // answer is given.
  if (checked.result != 0) {
    (void)Show(checked.notice);
    SetFlagText(box, QString());
    box->setFocus(Qt::OtherFocusReason);
    IdleTicks = 0;
    return;
  }
  const std::uint32_t fore = std::uint32_t(YesNoForeColour);
  const std::uint32_t back = std::uint32_t(YesNoBackColour);
  if (box == TxtHelp) ShowHelpLabels(TxtHelp->text());
  qint16 result = 0;
  // Both flags are written together on every change; the result is not checked.
  WriteSignRecord(1, TxtHelp->text(), TxtMeny->text(), result);
  SetForeColour(box, fore);
  SetBackColour(box, back);
  Button(QStringLiteral("V01"))->setFocus(Qt::OtherFocusReason);
  IdleTicks = 0;
}

// --------------------------------------------------------------- "ST&ÄNG"

void MenuWindow::CmdExit_Click() {
  BeginLeaving();
  // The user's system log first, the sign-off stamp last: the two files
  // cannot share a transaction, and a program ended between them (killed,
  // a machine gone) then leaves the stamp as it was with part of the log
  // cleared, a sign-off not made yet that the next "ST&ÄNG" completes;
  // never a stamp with records of the user left. A failure of either has
  // been reported and the close goes on.
  // A start-up given up by this button in a wait for the server has not
  // admitted the user (nor opened the files): there is nothing to sign off,
  // and the server the user stopped waiting for is not asked again.
  if (ready_) {
    ClearUserLog(UserSign, 2);
    qint16 result = 0;
    WriteSignRecord(1, QStringLiteral("U"), QString(), result);
  }
  ResetEngineClient();
  TerminateProgram();
}

// ------------------------------------------------------------------ main

int RunMenuProgram(int argc, char** argv) {
  ProgramApplication app(argc, argv);
  MenuWindow window;
  // Load's return value is not used; a failed start-up leaves through StartupFailed.
  window.Load();
  return app.exec();
}

}  // namespace brq
