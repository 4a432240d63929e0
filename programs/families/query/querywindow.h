#pragma once
// The register query program BRQF0100: every record of BRQ-DATA.BTR in key
// order, one line each, with "----" between groups of table codes. Listing
// also repairs the register: each record is read under a lock, normalised
// and written back before its line is shown. Enter or a double click on a
// record line deletes that record after the question, and the list is built
// again from the top.
//
// The list is a QListView over a RegisterListModel fed while the records are
// read; the record layer lets window events through at every record call, so
// a long register lists without the window freezing, under the wait notice
// and with the growing line count in LblIndex.
#include <QLabel>
#include <QListView>

#include "programs/families/query/registerlistmodel.h"
#include "sub/brq_data.h"
#include "template/masterwindow.h"

namespace brq {

class QueryWindow : public MasterWindow {
  Q_OBJECT
 public:
  QueryWindow();

  // The load handler: the start-up steps and the first listing. True when
  // every step passed (the first failing one has left through CmdExit_Click).
  bool Load();

  // Closes every channel and returns to the module menu.
  void CmdExit_Click() override;

  // Window procedures.
  void OpenRegisterFile(qint16& result);
  void FillRegisterList();
  void DeleteSelectedRecord();

  // The list module: enable, disable, clear, back to the remembered line.
  void DisableListBox();
  void EnableListBox();
  void ClearListBox();
  void RestoreListPosition();

  // The line of a listed record as the list shows it (after normalising):
  // 65 characters, more when the running number needs more than three.
  // `date` is the date column (ten characters).
  static QString RecordLine(const RegisterRecord& record, const QString& date, const QString& number);
  // The group of a key: its first three characters when it begins with "IS",
  // else its first two.
  static QString GroupOf(const QString& key);

  // State of the listing (reset by each listing).
  QString CurrentKey;
  QString LastGroup;
  qint32 RecordCount = 0;
  qint32 ListLineCount = 0;
  // State of the list module.
  qint16 ListActive = 0;
  qint32 RememberedListPosition = 0;

  // Controls (object names as the window's design names them).
  QLabel* RubText = nullptr;
  QListView* ListBox = nullptr;
  RegisterListModel* ListModel = nullptr;
  QLabel* LblBfile = nullptr;
  QLabel* LblIndex = nullptr;

 private:
  void BuildWindow();
  void ConnectHandlers();
  void ListBox_GotFocus();
  void ListBox_KeyPress(qint16& keyAscii);
  // The current line's position; below 0 when the list has none.
  int CurrentPosition() const;
  // The lines read so far shown in the list and their count in LblIndex:
  // every time when `now`, else once enough lines or time have gathered (a
  // window redrawn for every record would spend more time drawing than reading).
  void ShowProgress(bool now);
  qint64 progressShownMs_ = 0;  // the clock's steady count when the list was last published
};

// The program's main: the window started and run.
int RunQueryProgram(int argc, char** argv);

}  // namespace brq
