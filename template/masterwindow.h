#pragma once
// MasterWindow: the base of every program's main window MASTER. It holds the
// members the runtime reaches by name (CmdExit, the status line Mf on its
// frame Mb, the caption) and the enable model: the window's "enabled" state is
// a flag of its own and input is blocked by an event filter; the top-level
// window itself is never disabled (Qt would drop the focus for good).
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <utility>
#include <vector>
#include <QWidget>

namespace brq {

class MasterWindow : public QWidget {
  Q_OBJECT
 public:
  // `designCaption` is the window's design caption (the program name);
  // sizes in twips. Registers itself as the program's Master().
  MasterWindow(const QString& designCaption, int widthTwips, int heightTwips, QWidget* parent = nullptr);
  ~MasterWindow() override;

  QString DesignCaption() const { return designCaption_; }

  // The Enabled property of the form.
  bool IsFormEnabled() const { return formEnabled_; }
  void SetFormEnabled(bool enabled);

  // Window size in twips (Height, Width of the form).
  int HeightTwips() const;
  int WidthTwips() const;

  // The exit button's click handler. Closes the program's record channels
  // and leaves the program; each program family overrides it. The default
  // here ends the program (TerminateProgram).
  virtual void CmdExit_Click();

  // A close from outside while UnloadAllowed is 0 asks this; the default
  // refuses the close and does nothing else. The hand-over layer connects
  // the close confirmation here.
  virtual void OnAbnormalClose();

  QPushButton* CmdExit = nullptr;
  QLabel* Mb = nullptr;   // framed label behind the status line
  QLabel* Mf = nullptr;   // the status line

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QString designCaption_;
  bool formEnabled_ = true;
  bool filterInstalled_ = false;
  // Focus policies taken away while disabled, so a click moves no focus.
  std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> savedPolicies_;
};

}  // namespace brq
