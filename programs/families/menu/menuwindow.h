#pragma once
// The module menu BRQMENYN: the window from which a signed-on user starts the
// module's 28 programs. Its start-up checks the user against the user
// register; the buttons are gated by the installed systems; a button's focus
// shows its prompt and help text; a click starts its program through the link
// record and ends the menu. "&ÅTER", a failed start-up and the idle clock
// (the 1201st second without a user action) return to the top menu HUVMENYN;
// "ST&ÄNG" stamps the sign-off, clears the user's system log and ends. While
// the menu waits for the record server, in its start-up too, "ST&ÄNG",
// "&ÅTER" and Escape give the wait up and leave so (sub/states.h).
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <map>
#include <vector>

#include "platform/programtimer.h"
#include "programs/families/menu/menuprograms.h"
#include "programs/families/menu/todaycalendar.h"
#include "template/masterwindow.h"

namespace brq {

class MenuWindow : public MasterWindow {
  Q_OBJECT
 public:
  MenuWindow();

  // The load handler: the start-up. True when the menu is ready; a failed
  // step has returned to the top menu (the process has ended).
  bool Load();

  // "ST&ÄNG": the sign-off stamp, the user's system log cleared, the end.
  // Also run by a close from outside confirmed with Yes, and by a start-up
  // the button gave up while it waited for the server (the end only).
  void CmdExit_Click() override;
  // "&Hjälp": the help viewer for the menu; the menu keeps running.
  void CmdHelp_Click() override;

  // The menu states.
  void StartIdleClock();
  void DisableMenu();
  void EnableMenu();
  // Hands over to HUVMENYN and ends ("&ÅTER", a failed start-up, the time-out).
  [[noreturn]] void ReturnToTopMenu();
  void ShowDriveLabels();
  void ShowHelpLabels(const QString& flag);

  // The program buttons.
  void StartMenuProgram(QString& code);
  void LaunchProgram(QString& prefix, const QString& system, const QString& code, const QString& suffix,
                     qint16& result);
  void PrepareLinkArea(const QString& prefix, const QString& system);
  void StartProgramAndRelease(qint16& result);
  void CmdProg_Click();

  // The help panel and the two flags.
  void ClearHelpBox();
  void ShowProgramHelp(const QString& system, const QString& code, const QString& menuFlag);
  void ApplyHelpFlag();
  void ApplyMenuFlag();

  // One second of the idle clock. Does nothing while a box is open, a record
  // call is under way or the menu is leaving.
  void TidVisa_Timer();

  // Is the button allowed by the installed systems?
  bool ButtonAllowed(const MenuButton& b) const;
  QPushButton* Button(const QString& code) const;
  // The help panel's text as built (lines ended by CR LF).
  QString HelpPanelText() const { return helpPanelText_; }

  // Window variables.
  QString CurrentMenuCode = QStringLiteral("   ");
  QString SavedFlagValue;
  qint16 StartResult = 0;
  qint16 FileErrorsTaken = 0;

  // Controls (object names as the design names them).
  QLabel* LblPfx = nullptr;
  QPushButton* CmdProg = nullptr;
  QLabel* LblSgtid = nullptr;
  QLabel* LblSnamn = nullptr;
  QLabel* LblFtgid = nullptr;
  QLabel* LblStart = nullptr;
  QLabel* LblInamn = nullptr;
  QLabel* LblArb = nullptr;
  QLabel* LblPgm = nullptr;
  QLabel* LblReg = nullptr;
  TodayCalendar* Kalender = nullptr;  // a display of today's date only
  QPlainTextEdit* HlpText = nullptr;
  std::vector<QLabel*> Frames;             // FraNR1 ... FraNR8
  std::vector<QPushButton*> ProgramButtons;  // in MenuButtons() order
  QLineEdit* TxtHelp = nullptr;
  QLineEdit* TxtMeny = nullptr;
  QLabel* HlpText1 = nullptr;
  QLabel* HlpText2 = nullptr;
  QLabel* HlpText3 = nullptr;
  QPushButton* CmdAter = nullptr;          // "&ÅTER" (CmdÅter)
  QLabel* LblTime = nullptr;
  QPushButton* CmdHide = nullptr;
  QLabel* LblKlocka = nullptr;
  QLabel* LblPmdl = nullptr;
  ProgramTimer* TidVisa = nullptr;

 private:
  void BuildWindow();
  void ConnectHandlers();
  void SetFlagText(QLineEdit* box, const QString& text);
  void PaintFlag(QLineEdit* box);
  void FlagGotFocus(QLineEdit* box);
  void FlagChange(QLineEdit* box);
  void FlagLostFocus(QLineEdit* box);
  void ApplyFlag(QLineEdit* box);
  void ProgramButton_GotFocus(const MenuButton& b, QPushButton* button);
  // The way out has begun: the clock stands still until the process ends
  // (or a failed program start brings the menu back).
  void BeginLeaving();
  // A start-up step has failed (its message shown, or the user gave a wait
  // for the server up): the start-up ends, and the menu leaves; it does not
  // return.
  [[noreturn]] void StartupFailed();

  QString helpPanelText_;
  bool leaving_ = false;
  bool ready_ = false;  // the start-up has admitted the user
};

// The program's main.
int RunMenuProgram(int argc, char** argv);

}  // namespace brq
