#pragma once
// The lookup window of the three code-table programs (BRQF00TT, BRQF00TS,
// BRQF00BK): started from outside the module with a link record, it opens in
// the centre of the screen, glides into the top-left corner and shows its
// table's entries, one line each ("*" title first where the table has one),
// read without locks into a read-only box. "&ST&ÄNG" (or Esc) ends it.
#include <QLabel>
#include <QPlainTextEdit>

#include "programs/families/lookup/lookupsettings.h"
#include "template/masterwindow.h"

namespace brq {

class LookupWindow : public MasterWindow {
  Q_OBJECT
 public:
  explicit LookupWindow(const LookupSettings& settings);
  const LookupSettings& Settings() const { return settings_; }

  // The load handler: the start-up steps. True when every step passed (the
  // first failing one has left through CmdExit_Click).
  bool Load();

  // Closes every channel and ends the program; nothing is started.
  void CmdExit_Click() override;
  // A close from outside ends the program the same way.
  void OnAbnormalClose() override;

  // The glide from the centre of the screen to its top-left corner: first
  // straight up, then left, in steps of 150 twips, then exactly to 0,0.
  // GlideToCorner runs the steps with the window's events let through after
  // each; StartGlide and GlideStep are the same steps one at a time.
  void GlideToCorner();
  void StartGlide();
  // One step; false when the glide is over (nothing moved).
  bool GlideStep();

  // Fills RichBox with the table's lines.
  void FillCodeList();
  // The box's text as built: every line ends with CR LF.
  QString CodeListText;

  QLabel* RubText = nullptr;
  QPlainTextEdit* RichBox = nullptr;
  QLabel* Label1 = nullptr;

 private:
  void BuildWindow();
  void ConnectHandlers();

  enum class GlidePhase { Rise, Slide, Corner, Done };
  GlidePhase phase_ = GlidePhase::Done;
  int glideTop_ = 0;   // twips
  int glideLeft_ = 0;  // twips
  const LookupSettings settings_;
};

// The program's main: the window of `program`'s row, started and run.
int RunLookupProgram(const QString& program, int argc, char** argv);

}  // namespace brq
