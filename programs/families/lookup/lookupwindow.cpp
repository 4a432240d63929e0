/*
 * Shows one code table of the business register in a small, fixed-size window. The constructor
 * lays out the window from the program's settings row. Load glides the window to the top-left
 * corner of the screen, opens the register file and fills the list with each record whose key
 * begins with the table code. The glide is a small state machine (Rise, Slide, Corner, Done) that
 * GlideToCorner steps through, giving the UI a turn between steps. The exit button, which is also
 * the cancel button and the abnormal-close path, closes all channels and ends the program.
 */
#include "programs/families/lookup/lookupwindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>

#include "platform/colours.h"
#include "platform/fonts.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "template/layout.h"
#include "template/programapp.h"
#include "template/screenshot.h"

namespace brq {

namespace {

// The distance the window moves on each glide step, first upward and then leftward.
constexpr int kGlideStep = 150;  // twips

const QString kVersionDate = QStringLiteral("2022-10-16");

}  // namespace

LookupWindow::LookupWindow(const LookupSettings& settings)
    : MasterWindow(settings.caption, settings.widthTwips, settings.heightTwips), settings_(settings) {
  // No close box: the window ends only through its exit button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  // BuildWindow must run first: ConnectHandlers works on CmdExit and RichBox as BuildWindow has
  // placed them.
  BuildWindow();
  ConnectHandlers();
}

void LookupWindow::BuildWindow() {
  const LookupSettings& s = settings_;
  RubText = MakeLabel(this, "RubText", s.title, 0, 0, s.widthTwips, 330);
  RubText->setFont(SystemFont(s.titleFont, s.titlePoints, true));
  RubText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  RubText->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(RubText, colour::Green);
  SetForeColour(RubText, colour::White);

  QLabel* area = MakeLabel(this, "Shape1", QString(), 0, 330, s.widthTwips - 15, 2475);
  area->setFrameStyle(QFrame::Box | QFrame::Plain);
  SetBackColour(area, colour::PanelGrey);
  QLabel* nr = MakeLabel(this, "Label2", QStringLiteral("Nr"), 180, 420, 300, 210);
  QLabel* name = MakeLabel(this, "Label3", QStringLiteral("Benämning"), 500, 420, 1500, 210);
  for (QLabel* head : {nr, name}) SetForeColour(head, colour::DarkGrey);
  auto* rule = new QFrame(this);
  rule->setObjectName(QStringLiteral("Line1"));
  // The rule's height is 330 + 2475 - 540 - 30 = 2235 twips, so it ends 30 twips above the bottom
  // of the grey area.
  Place(rule, 405, 540, 15, 330 + 2475 - 540 - 30);
  SetBackColour(rule, colour::NoteGrey);

  RichBox = MakeLineList(this, "RichBox", 135, 630, 3135, 2085);
  // Raised so the list stays above the grey area and the rule placed before it.
  RichBox->raise();

  Label1 = MakeLabel(this, "Label1", s.note, 45, 2850, 2175, 420);
  Label1->setFont(SystemFont(QStringLiteral("MS Sans Serif"), 8.25, false));
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetForeColour(Label1, colour::DarkGrey);

  CmdExit->setText(QStringLiteral("&ST&ÄNG"));
  CmdExit->setFont(SystemFont(QStringLiteral("Calibri"), 9, true));
  Place(CmdExit, 2250, 2865, 1140, 375);

  // barTop = 2865 + 375 + 30 = 3270, just under the exit button; with a height of 3585 twips, the
  // bar is 315 twips tall.
  const int barTop = 2865 + 375 + 30;
  Place(Mb, 0, barTop, s.widthTwips, s.heightTwips - barTop);
  Place(Mf, 60, barTop + 30, s.widthTwips - 120, s.heightTwips - barTop - 60);
  Mb->lower();
  Mf->raise();
  setTabOrder(CmdExit, RichBox);
}

void LookupWindow::ConnectHandlers() {
  FixedPrompt(CmdExit, QStringLiteral("Tryck [STÄNG] för AVSLUTA programmet!"));
  FocusTrap(RichBox, CmdExit);
  SetCancelButton(CmdExit);
}

// ---------------------------------------------------------------- start-up

bool LookupWindow::Load() {
  StartupPlan plan;
  plan.versionDate = kVersionDate;
  // The glide comes first: a start that fails still ends in the corner.
  plan.resetFields = [this] { GlideToCorner(); };
  plan.steps.push_back({QStringLiteral("OpenBusinessRegisterFile"), [](qint16& r) { OpenBusinessRegisterFile(1, r); }});
  plan.finish = [this] {
    FillCodeList();
    CmdExit->setFocus(Qt::OtherFocusReason);
  };
  const bool started = RunStartup(plan);
  // The screenshot is taken only after a start-up in which every step passed.
  if (started) SaveScreenshotWhenAsked(this);
  return started;
}

void LookupWindow::CmdExit_Click() {
  CloseAllChannels();
  TerminateProgram();
}

void LookupWindow::OnAbnormalClose() { CmdExit_Click(); }

// ---------------------------------------------------------------- the glide

void LookupWindow::StartGlide() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);
  const QRect frame = frameGeometry();
  // Whole twips, halved with the remainder dropped.
  glideTop_ = (PixelsToTwips(area.height()) - PixelsToTwips(frame.height())) / 2;
  glideLeft_ = (PixelsToTwips(area.width()) - PixelsToTwips(frame.width())) / 2;
  // A window taller than the screen skips the rise, and one that is also wider than the screen
  // goes straight to the corner.
  phase_ = glideTop_ >= 0 ? GlidePhase::Rise : glideLeft_ >= 0 ? GlidePhase::Slide : GlidePhase::Corner;
}

bool LookupWindow::GlideStep() {
  switch (phase_) {
    case GlidePhase::Rise:
      // With glideTop_ = 300, the window moves to 300, 150 and 0 twips; the next value, -150,
      // switches the phase, so the last rise lands between 0 and 149 twips and Corner then snaps
      // it to 0.
      move(frameGeometry().x(), TwipsToPixels(glideTop_));
      glideTop_ -= kGlideStep;
      if (glideTop_ < 0) phase_ = glideLeft_ >= 0 ? GlidePhase::Slide : GlidePhase::Corner;
      return true;
    case GlidePhase::Slide:
      move(TwipsToPixels(glideLeft_), frameGeometry().y());
      glideLeft_ -= kGlideStep;
      if (glideLeft_ < 0) phase_ = GlidePhase::Corner;
      return true;
    case GlidePhase::Corner:
      move(0, 0);
      phase_ = GlidePhase::Done;
      return true;
    case GlidePhase::Done:
      break;
  }
  // False only in Done, which ends the loop in GlideToCorner.
  return false;
}

// StartGlide measures the frame before the first step, so the window must already have its size.
void LookupWindow::GlideToCorner() {
  StartGlide();
  while (GlideStep()) YieldToUi();
}

// ---------------------------------------------------------------- the list

void LookupWindow::FillCodeList() {
  // The list is disabled while it is refilled and enabled again once the walk ends.
  RichBox->setEnabled(false);
  CodeListText.clear();
  RichBox->setPlainText(QString());
  const QString& table = settings_.tableCode;
  // The walk starts above the table code and a blank: that key is never shown.
  QString key = table + QLatin1Char(' ');
  for (;;) {
    qint16 result = 0;
    ReadNextRecord(key, 1, 1, result);
    if (result != 0) break;  // the end of the file is silent; the record layer reports the rest
    // The key just read becomes the starting point of the next read.
    key = CallFrame.Key;
    // Stops at the first key outside the table; the three-character comparison matches the
    // three-letter table codes of every row.
    if (key.left(3) != table) break;
    UnpackRegisterRecord();
    // Each line is the last character of the code, a blank, the text and a trailing blank;
    // CodeListText keeps the same lines, each ended by LineBreak.
    const QString line =
        CurrentRegister.Kod.str().right(1) + QLatin1Char(' ') + CurrentRegister.Text.str() + QLatin1Char(' ');
    CodeListText += line + LineBreak;
    RichBox->appendPlainText(line);
  }
  // Moves the cursor back to the start so that the list shows its first entries.
  RichBox->moveCursor(QTextCursor::Start);
  RichBox->setEnabled(true);
}

// ---------------------------------------------------------------- main

int RunLookupProgram(const QString& program, int argc, char** argv) {
  ProgramApplication app(argc, argv);
  const LookupSettings* settings = FindLookupProgram(program);
  // An unknown program name returns 2 without showing a window.
  if (!settings) return 2;
  LookupWindow window(*settings);
  window.Load();
  return app.exec();
}

}  // namespace brq
