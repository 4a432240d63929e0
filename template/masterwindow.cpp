#include "template/masterwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>

#include "platform/colours.h"
#include "sub/autoload.h"
#include "sub/globals.h"

namespace brq {

MasterWindow::MasterWindow(const QString& designCaption, int widthTwips, int heightTwips, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), designCaption_(designCaption) {
  setObjectName(QStringLiteral("MASTER"));
  setWindowTitle(designCaption);
  setFixedSize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));

  const int barHeight = TwipsToPixels(330);
  Mb = new QLabel(this);
  Mb->setObjectName(QStringLiteral("Mb"));
  Mb->setFrameStyle(QFrame::Box | QFrame::Plain);
  Mb->setGeometry(TwipsToPixels(60), height() - barHeight - TwipsToPixels(60), width() - TwipsToPixels(120), barHeight);
  SetBackColour(Mb, colour::LightYellow);

  Mf = new QLabel(this);
  Mf->setObjectName(QStringLiteral("Mf"));
  Mf->setTextFormat(Qt::PlainText);
  Mf->setAttribute(Qt::WA_TranslucentBackground);
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSizeF(8.25);
  f.setBold(true);
  Mf->setFont(f);
  Mf->setGeometry(Mb->geometry().adjusted(TwipsToPixels(60), 0, -TwipsToPixels(60), 0));
  SetForeColour(Mf, colour::Navy);

  CmdExit = new QPushButton(this);
  CmdExit->setObjectName(QStringLiteral("CmdExit"));
  CmdExit->setGeometry(width() - TwipsToPixels(1300), Mb->y() - TwipsToPixels(480), TwipsToPixels(1185), TwipsToPixels(375));
  connect(CmdExit, &QPushButton::clicked, this, [this] { CmdExit_Click(); });

  SetMaster(this);
}

MasterWindow::~MasterWindow() {
  if (filterInstalled_) qApp->removeEventFilter(this);
  if (Master() == this) SetMaster(nullptr);
}

void MasterWindow::SetFormEnabled(bool enabled) {
  formEnabled_ = enabled;
  if (!enabled && !filterInstalled_) {
    qApp->installEventFilter(this);
    filterInstalled_ = true;
    for (QWidget* w : findChildren<QWidget*>()) {
      if (w->focusPolicy() == Qt::NoFocus) continue;
      savedPolicies_.emplace_back(w, w->focusPolicy());
      w->setFocusPolicy(Qt::NoFocus);
    }
  } else if (enabled && filterInstalled_) {
    qApp->removeEventFilter(this);
    filterInstalled_ = false;
    for (auto& [w, policy] : savedPolicies_)
      if (w) w->setFocusPolicy(policy);
    savedPolicies_.clear();
  }
}

int MasterWindow::HeightTwips() const { return PixelsToTwips(height()); }
int MasterWindow::WidthTwips() const { return PixelsToTwips(width()); }

void MasterWindow::CmdExit_Click() { TerminateProgram(); }

void MasterWindow::OnAbnormalClose() {}

bool MasterWindow::eventFilter(QObject* watched, QEvent* event) {
  if (formEnabled_ || !watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TouchBegin: {
      auto* w = static_cast<QWidget*>(watched);
      return w->window() == this;
    }
    default:
      return false;
  }
}

void MasterWindow::closeEvent(QCloseEvent* event) {
  if (UnloadAllowed == 1) {
    event->accept();
    return;
  }
  event->ignore();
  OnAbnormalClose();
}

}  // namespace brq
