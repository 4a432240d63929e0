#pragma once
// The program's main window MASTER as the runtime sees it. The window layer
// above (template/MasterWindow) implements it; the runtime reaches the window
// only through this interface and never includes the window layer.
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <array>

namespace brq {

class MainWindow {
 public:
  virtual ~MainWindow() = default;

  // The top-level widget: caption, place, size, showing.
  virtual QWidget* Window() = 0;
  // The design caption (the program name) the start-up extends.
  virtual QString DesignCaption() const = 0;

  // The Enabled property of the form (a flag of the window's own; the
  // top-level widget itself is never disabled).
  virtual bool IsFormEnabled() const = 0;
  virtual void SetFormEnabled(bool enabled) = 0;

  // Window size in twips.
  virtual int HeightTwips() const = 0;
  virtual int WidthTwips() const = 0;

  // The exit button's click handler: the start-up calls it when a step
  // fails, the stop routine when a hand-over failed.
  virtual void CmdExit_Click() = 0;
  // The end of a successful start-up (SuppressEvents has become 0).
  virtual void StartupFinished() = 0;
  // May a close from outside ask the close question now? Not while a box is
  // open, a record call is under way, the start-up runs or the program leaves.
  virtual bool CloseMayAsk() const = 0;

  // The controls the runtime writes by name.
  QPushButton* CmdExit = nullptr;
  QLabel* Mb = nullptr;            // framed label behind the status line
  QLabel* Mf = nullptr;            // the status line
  QPushButton* CmdHelp = nullptr;  // the help button "!", where the window has one
  QPushButton* CancelButton = nullptr;  // the button Escape presses, where the window has one
  // The language panel, where the window places one: row n shows code n.
  std::array<QLabel*, 10> LblSkod{};
  std::array<QLabel*, 10> LblLand{};
};

}  // namespace brq
