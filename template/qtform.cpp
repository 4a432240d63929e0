#include "template/qtform.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "platform/boxwait.h"
#include "platform/colours.h"
#include "platform/fonts.h"
#include "sub/globals.h"
#include "sub/messages.h"
#include "sub/question.h"
#include "sub/states.h"
#include "template/masterwindow.h"

namespace brq {
namespace {

constexpr std::uint32_t kQuestionBack = 0xEFEAFF;
constexpr std::uint32_t kBarGrey = 0x808080;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, std::uint32_t back) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  b->setFont(ButtonFont());
  b->setAutoDefault(true);  // Enter presses the focused button
  SetBackColour(b, back);
  return b;
}

}  // namespace

QtForm::QtForm() : SystemBox(QStringLiteral("QTFORM")) {
  SetBackColour(this, kQuestionBack);

  LblMssg = new QLabel(this);
  LblMssg->setObjectName(QStringLiteral("LblMssg"));
  LblMssg->setTextFormat(Qt::PlainText);
  LblMssg->setWordWrap(true);
  LblMssg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LblMssg->setFont(SystemFont(QStringLiteral("Courier New"), 9.75, false));
  SetBackColour(LblMssg, kQuestionBack);
  SetForeColour(LblMssg, colour::Black);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  const int side = TwipsToPixels(465);
  Image1->setGeometry(TwipsToPixels(90), TwipsToPixels(45), side, side);
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(side, side));
  Image1->setScaledContents(true);

  LblRam = new QLabel(this);
  LblRam->setObjectName(QStringLiteral("LblRam"));
  SetBackColour(LblRam, kBarGrey);

  LblProg = new QLabel(this);
  LblProg->setObjectName(QStringLiteral("LblProg"));
  LblProg->setTextFormat(Qt::PlainText);
  LblProg->setFont(SystemFont(QStringLiteral("Courier New"), 9.75, false));
  LblProg->setAttribute(Qt::WA_TranslucentBackground);

  CmdJa = MakeButton(this, "CmdJa", QStringLiteral("&Ja"), colour::LightGreen);
  CmdNej = MakeButton(this, "CmdNej", QStringLiteral("&Nej"), colour::LightRed);
  CmdExit = MakeButton(this, "CmdExit", QStringLiteral("ST&ÄNG"), colour::LightYellow);
  escapeButton_ = CmdExit;

  connect(CmdJa, &QPushButton::clicked, this, [this] { Answer(AnswerJa); });
  connect(CmdNej, &QPushButton::clicked, this, [this] { Answer(AnswerNej); });
  connect(CmdExit, &QPushButton::clicked, this, [this] { Answer(AnswerStang); });
}

void QtForm::Run() {
  BoxActivation activation;  // before the box shows itself
  MainWindow* w = Master();
  if (WaitPending == 0) SavedStatusText = (w && w->Mf) ? w->Mf->text() : QString();

  bool mainWindowDisabledHere = false;
  if (w && w->IsFormEnabled()) {
    w->SetFormEnabled(false);
    mainWindowDisabledHere = true;
  }
  const bool suppressEventsTakenHere = TakeSuppressEventsHere();

  const QuestionParameters p = NormaliseQuestion(QuestionCloseButton, DefaultAnswer);
  QuestionCloseButton = p.closeButton;
  DefaultAnswer = p.defaultAnswer;
  DialogAnswer = 0;
  ShowAnswerPrompt();

  qint16 longest = 0;
  MeasureMessageLines(longest);
  const QuestionGeometry g = QuestionBoxGeometry(longest, CountLineFeeds(MessageText), QuestionCloseButton);
  LblMssg->setGeometry(TwipsToPixels(660), TwipsToPixels(90), TwipsToPixels(21345), TwipsToPixels(7620));
  LblRam->setGeometry(0, TwipsToPixels(g.barTop), TwipsToPixels(22050), TwipsToPixels(480));
  LblProg->setText(ProgramName);
  LblProg->setGeometry(TwipsToPixels(135), TwipsToPixels(g.progTop), TwipsToPixels(1005), TwipsToPixels(195));
  const auto place = [&](QPushButton* b, int left) {
    b->setGeometry(TwipsToPixels(left), TwipsToPixels(g.buttonTop), TwipsToPixels(1185), TwipsToPixels(375));
    b->setEnabled(true);
    b->raise();
  };
  place(CmdJa, g.yesLeft);
  place(CmdNej, g.noLeft);
  place(CmdExit, g.exitLeft);
  CmdExit->setVisible(QuestionCloseButton == 1);
  LblProg->raise();

  const QSize size(TwipsToPixels(g.width), TwipsToPixels(g.height));
  setFixedSize(size);
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect r = s->geometry();
    move(r.x() + qRound((r.width() - size.width()) / 2.0), r.y() + qRound((r.height() - size.height()) / 2.0));
  }

  answerGiven_ = false;
  LblMssg->setText(MessageText);

  show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  activateWindow();
  YieldToUi();

  switch (DefaultAnswer) {
    case 1: CmdJa->setFocus(Qt::OtherFocusReason); break;
    case 2: CmdNej->setFocus(Qt::OtherFocusReason); break;
    case 3: CmdExit->setFocus(Qt::OtherFocusReason); break;
    default: break;
  }

  BoxSeen seen;
  seen.box = QStringLiteral("QTFORM");
  seen.title = windowTitle();
  seen.text = MessageText;
  seen.buttons << CmdJa->objectName() << CmdNej->objectName();
  if (CmdExit->isVisible()) seen.buttons << CmdExit->objectName();
  BoxWait(this, seen, [this] { return !answerGiven_; },
          [this](const QString& which) { return FindBoxButton(this, which); });

  if (mainWindowDisabledHere && w) w->SetFormEnabled(true);
  ReleaseSuppressEventsHere(suppressEventsTakenHere);
  activation.HideBox(this);
}

void QtForm::Answer(qint16 answer) {
  if (answerGiven_) return;
  DialogAnswer = answer;
  answerGiven_ = true;
  DisableAnswerButtons();
}

void QtForm::DisableAnswerButtons() {
  if (CmdExit->isEnabled()) {
    CmdExit->setEnabled(false);
    SetBackColour(CmdExit, colour::Grey);
  }
  for (QPushButton* b : {CmdJa, CmdNej}) {
    b->setEnabled(false);
    SetBackColour(b, colour::Grey);
  }
  YieldToUi();
}

void QtForm::ShowAnswerPrompt() {
  MainWindow* w = Master();
  if (!w) return;
  if (WaitPending == 0 && w->Mf) SavedStatusText = w->Mf->text();
  if (w->Mb) {
    switch (DefaultAnswer) {
      case 1: SetBackColour(w->Mb, colour::LightGreen); break;
      case 2: SetBackColour(w->Mb, colour::LightRed); break;
      case 3: SetBackColour(w->Mb, colour::LightYellow); break;
      default: break;
    }
  }
  if (w->Mf) {
    w->Mf->setText(QStringLiteral("Tryck [JA] eller [NEJ] knappen!"));
    SetForeColour(w->Mf, colour::Black);
  }
  YieldToUi();
}

// Boxes close only by their buttons.
}  // namespace brq
