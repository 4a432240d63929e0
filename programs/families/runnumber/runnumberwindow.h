#pragma once
// The transaction texts and run numbers of every installed system of the
// suite. The user chooses a system prefix from the installed-module list
// (PREFIXEN.DAT), then a text code (A to Z, Å, Ä, Ö, 0 to 9) from the list of
// that prefix or typed in; the record edit cycle (template/recordedit.h)
// opens, writes, deletes and releases the record, whose key is the prefix and
// the code. Code "0" holds the system's run number (three digits in D2) under
// a fixed text; every other code a transaction text with D2 blank. There is
// no edit time-out: an open record stays locked until "&OK", "&TaBort" or
// "&AvBryt".
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include "programs/families/runnumber/runnumbersettings.h"
#include "template/recordedit.h"

namespace brq {

class RunNumberWindow : public RecordEditWindow {
  Q_OBJECT
 public:
  explicit RunNumberWindow(const RunNumberSettings& settings);
  const RunNumberSettings& Settings() const { return settings_; }

  bool Load() override;

  // Window procedures.
  void InitRegisterForm();
  // The installed prefixes into CboPfix: the systems, then the first three
  // options; blank entries and prefixes whose keys would fall among another
  // register's are left out.
  void LoadPrefixList();
  void LoadCodeList(qint16& count);
  void CheckTextCodeKeys();
  void OpenCodeRecord() override;
  void CheckRunNumberKeys();

  // The prefixes of the installed-module list that the prefix box offers.
  static QStringList OfferedPrefixes();

  // The key of the code being worked on: the prefix and the code upper-cased.
  QString RecordKey() const override;

  QString ChosenPrefix;
  qint16 ListCount = 0;

  // Controls (object names as the window's design names them).
  QLabel* RubText = nullptr;
  QLabel* BrqData = nullptr;
  QFrame* Frame1 = nullptr;
  QLabel* Label4 = nullptr;
  QComboBox* CboPfix = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* CboData = nullptr;
  QLabel* LblIndex = nullptr;
  QList<QLabel*> HlpText;        // HlpText1, HlpText2, HlpText3
  QLabel* Label2 = nullptr;
  QLineEdit* TxtData = nullptr;  // the text code
  QLabel* Label3 = nullptr;
  QLineEdit* TxtKnmr = nullptr;  // the run number (code "0")
  QLabel* Label11 = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* TxtText = nullptr;
  QLabel* LblXfile = nullptr;

 protected:
  QString DeleteQuestionCode() const override;
  bool RefuseWrite() override;
  bool CancelToKeyStep() override;
  // A text code is a letter or a digit.
  ValidationResult TestCode(const QString& code) const override;

 private:
  void BuildWindow();
  void ConnectHandlers();
  // A grey rule of the design (a horizontal or vertical line).
  void PlaceLine(const char* name, int left, int top, int width, int height);

  // Handlers.
  void CboPfix_GotFocus();
  void CboPfix_Change();
  void CboPfix_KeyPress(qint16& keyAscii);
  void CboData_GotFocus();
  void TxtText_Change();

  const RunNumberSettings settings_;
};

// The program's main: the window of `program`'s row, started and run.
int RunRunNumberProgram(const QString& program, int argc, char** argv);

}  // namespace brq
