#include "template/msform.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>

#include "platform/boxwait.h"
#include "platform/colours.h"
#include "platform/fonts.h"
#include "sub/globals.h"
#include "sub/messages.h"
#include "sub/states.h"
#include "template/masterwindow.h"

namespace brq {
namespace {

QLabel* MakeIcon(QWidget* parent, const char* name, QStyle::StandardPixmap which) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  const int side = TwipsToPixels(465);
  l->setGeometry(TwipsToPixels(90), TwipsToPixels(45), side, side);
  l->setPixmap(parent->style()->standardIcon(which).pixmap(side, side));
  l->setScaledContents(true);
  l->hide();
  return l;
}

}  // namespace

MsForm::MsForm() : SystemBox(QStringLiteral("MSFORM")) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFont(SystemFont(QStringLiteral("Courier New"), 9.75, true));
  SetBackColour(this, colour::BoxBack);

  LblMssg = new QLabel(this);
  LblMssg->setObjectName(QStringLiteral("LblMssg"));
  LblMssg->setTextFormat(Qt::PlainText);
  LblMssg->setWordWrap(true);
  LblMssg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The box height allows 200 twips a line: the font is made to fit that.
  QFont text = SystemFont(QStringLiteral("Courier New"), 9.75, false);
  const int lineRoom = TwipsToPixels(200);
  for (int px = QFontInfo(text).pixelSize(); px > 6 && QFontMetrics(text).lineSpacing() > lineRoom; --px)
    text.setPixelSize(px - 1);
  LblMssg->setFont(text);
  SetBackColour(LblMssg, colour::BoxBack);
  SetForeColour(LblMssg, colour::Black);

  Image1 = MakeIcon(this, "Image1", QStyle::SP_MessageBoxInformation);
  Image2 = MakeIcon(this, "Image2", QStyle::SP_MessageBoxWarning);
  Image3 = MakeIcon(this, "Image3", QStyle::SP_MessageBoxCritical);

  LblExit = new QLabel(this);
  LblExit->setObjectName(QStringLiteral("LblExit"));
  SetBackColour(LblExit, colour::WindowGrey);

  LblProg = new QLabel(this);
  LblProg->setObjectName(QStringLiteral("LblProg"));
  LblProg->setTextFormat(Qt::PlainText);
  LblProg->setFont(SystemFont(QStringLiteral("Courier New"), 9.75, false));
  LblProg->setAttribute(Qt::WA_TranslucentBackground);
  SetForeColour(LblProg, colour::Black);

  CmdBryt = new QPushButton(QStringLiteral("Av&Bryt"), this);
  escapeButton_ = CmdBryt;
  CmdBryt->setObjectName(QStringLiteral("CmdBryt"));
  CmdBryt->setFont(ButtonFont());
  CmdBryt->setAutoDefault(true);  // Enter presses the focused button
  SetBackColour(CmdBryt, colour::LightRed);

  CmdExit = new QPushButton(QStringLiteral("ST&ÄNG"), this);
  CmdExit->setObjectName(QStringLiteral("CmdExit"));
  CmdExit->setFont(ButtonFont());
  CmdExit->setAutoDefault(true);
  SetBackColour(CmdExit, colour::LightYellow);

  connect(CmdExit, &QPushButton::clicked, this, [this] {
    DialogAnswer = 0;
    CloseMessageBox();
  });
  connect(CmdBryt, &QPushButton::clicked, this, [this] {
    LeaveBusyMode();
    DialogAnswer = 1;
    CloseMessageBox();
  });
}

void MsForm::Run() {
  MainWindow* w = Master();
  if (WaitPending == 0) SavedStatusText = (w && w->Mf) ? w->Mf->text() : QString();

  mainWindowDisabledHere_ = false;
  if (w && w->IsFormEnabled()) {
    w->SetFormEnabled(false);
    mainWindowDisabledHere_ = true;
  }
  suppressEventsTakenHere_ = false;
  if (SuppressEvents == 0) {
    SuppressEvents = 1;
    suppressEventsTakenHere_ = true;
  }

  Image1->hide();
  Image2->hide();
  Image3->hide();

  qint16 longest = 0;
  MeasureMessageLines(longest);
  const BoxGeometry g = MessageBoxGeometry(longest, CountLineFeeds(MessageText));

  LblMssg->setGeometry(TwipsToPixels(660), TwipsToPixels(90), TwipsToPixels(21330), TwipsToPixels(7620));
  LblExit->setGeometry(0, TwipsToPixels(g.exitBarTop), TwipsToPixels(22035), TwipsToPixels(480));
  LblProg->setText(ProgramName);
  LblProg->setGeometry(TwipsToPixels(90), TwipsToPixels(g.progTop), TwipsToPixels(1005), TwipsToPixels(195));
  CmdExit->setGeometry(TwipsToPixels(g.exitLeft), TwipsToPixels(g.buttonTop), TwipsToPixels(1185), TwipsToPixels(375));
  CmdBryt->setGeometry(TwipsToPixels(g.abortLeft), TwipsToPixels(g.buttonTop), TwipsToPixels(1185), TwipsToPixels(375));
  LblProg->raise();
  CmdExit->raise();
  CmdBryt->raise();

  const QSize size(TwipsToPixels(g.width), TwipsToPixels(g.height));
  setFixedSize(size);
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect r = s->geometry();
    move(r.x() + qRound((r.width() - size.width()) / 2.0), r.y() + qRound((r.height() - size.height()) / 2.0));
  }

  // Colours, icon, status line and Av&Bryt by kind.
  QLabel* mf = w ? w->Mf : nullptr;
  QLabel* mb = w ? w->Mb : nullptr;
  const QString closeText = QStringLiteral("Tryck [STÄNG] efter LÄST meddelande!");
  std::uint32_t mfColour = colour::Black;
  QString mfText = closeText;
  switch (MessageKind) {
    case KindInformation:
      if (mb) SetBackColour(mb, colour::LightGreen);
      SetBackColour(LblExit, colour::Green);
      Image1->show();
      break;
    case KindWarning:
      if (mb) SetBackColour(mb, colour::LightYellow);
      SetBackColour(LblExit, colour::Yellow);
      Image2->show();
      break;
    case KindError:
      if (mb) SetBackColour(mb, colour::LightRed);
      SetBackColour(LblExit, colour::Red);
      Image3->show();
      break;
    case KindLocked:
      if (mb) SetBackColour(mb, colour::Red);
      SetBackColour(LblExit, colour::Navy);
      Image2->show();
      mfText = QStringLiteral("Tryck [AVBRYT] eller [STÄNG] efter LÄST meddelande!");
      mfColour = colour::White;
      break;
    default:
      SetBackColour(LblExit, colour::WindowGrey);
      break;
  }
  if (mf) {
    mf->setText(mfText);
    SetForeColour(mf, mfColour);
  }
  CmdBryt->setVisible(MessageKind == KindLocked);
  CmdExit->setEnabled(true);
  CmdBryt->setEnabled(true);

  LblMssg->setText(MessageText);

  show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  activateWindow();
  YieldToUi();

  BoxSeen seen;
  seen.box = QStringLiteral("MSFORM");
  seen.title = windowTitle();
  seen.text = MessageText;
  seen.kind = MessageKind;
  if (CmdBryt->isVisible()) seen.buttons << CmdBryt->objectName();
  seen.buttons << CmdExit->objectName();
  BoxWait(this, seen, [this] { return CmdExit->isEnabled(); },
          [this](const QString& which) { return FindBoxButton(this, which); });
  GiveTheWindowBack();
}

// Ends the wait; the window under the box is given back when the wait has
// ended, so that input arriving meanwhile (a double click on the button) is
// refused as it is while the box is open, not handled before the box's
// caller goes on.
void MsForm::CloseMessageBox() {
  CmdExit->setEnabled(false);
  CmdBryt->setEnabled(false);
  SetBackColour(CmdExit, colour::Grey);
  SetBackColour(CmdBryt, colour::Grey);
}

void MsForm::GiveTheWindowBack() {
  if (mainWindowDisabledHere_) {
    if (MainWindow* w = Master()) w->SetFormEnabled(true);
    mainWindowDisabledHere_ = false;
  }
  if (suppressEventsTakenHere_) {
    SuppressEvents = 0;
    suppressEventsTakenHere_ = false;
  }
  activation_.HideBox(this);
}

}  // namespace brq
