#pragma once
// The record edit cycle of the register windows over BRQ-DATA.BTR, once for
// every family that keeps records one by one. The window derives from
// RecordEditWindow and adds its key fields (language, list, code) and its
// value fields; the cycle owns the edit buttons and the edit state:
// - a record is opened under a single-record lock (ReadCodeRecord): EDITERA
//   when it is there, NYSKAPA (a blank record) when it is not;
// - the value fields show and take the record's fields through one table
//   (BindField): what a field shows is read from the record when it opens,
//   and what the fields hold is written back into it by "&OK";
// - "&OK" stamps the record with the user and today's date and inserts or
//   updates it; "&TaBort" deletes it after the question, only on Ja;
//   "&AvBryt" releases its lock; the window then returns to its list;
// - with an edit time-out, TidVisa releases an open record left idle for
//   more than IdleLimit ticks, counting down in LblTiden.
// "MEN&YN" closes every channel and returns to the module menu.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <functional>

#include "platform/programtimer.h"
#include "sub/records.h"
#include "sub/validators.h"
#include "template/masterwindow.h"

namespace brq {

// The value-field pattern of any window (RecordEditWindow::ConnectValueField
// below for the record edit cycle): on GotFocus the prompt goes to the status
// line, the text is kept in `*previous` and emptied, the field turns yellow;
// on leaving, an empty field gets `*previous` back, `format` makes the text
// the field keeps (showing its notices) and an enabled field turns white.
void ConnectValueField(MasterWindow* window, QLineEdit* field, QString* previous, std::function<QString()> prompt,
                       std::function<QString(QString)> format);

struct EditCycleSettings {
  bool editTimeout = false;     // TidVisa and LblTiden
  QString system = QStringLiteral("BRQ");  // the edit buttons' hints
  QString deleteWord;           // the register named in the delete question
  qint16 channel = 2;           // the register file's channel (kDataChannel)
};

class RecordEditWindow : public MasterWindow {
  Q_OBJECT
 public:
  RecordEditWindow(const QString& designCaption, int widthTwips, int heightTwips, EditCycleSettings cycle);

  // The load handler: the start-up steps. True when every step passed (the
  // first failing step has left through CmdExit_Click).
  virtual bool Load() = 0;

  // Closes every channel and returns to the module menu.
  void CmdExit_Click() override;

  // Reads the record of RecordKey() with a lock (mode 2, EDITERA) or
  // prepares a blank one (mode 1, NYSKAPA).
  void ReadCodeRecord(qint16& mode);
  // The bound fields into the record, stamped, inserted (mode 1) or updated.
  // "&OK" writes through it; a window that keeps one entry in more than one
  // record writes them all here.
  virtual void WriteCodeRecord(qint16 mode, qint16& result);

  // Opens the record of the code in the code field (ConnectCodeStep below).
  virtual void OpenCodeRecord() {}
  // The edit state and the key texts emptied (the list's text and the code).
  virtual void ClearRegisterFields();
  // The language typed (an empty one is 0) taken when it is no higher than
  // the last language: it is marked in the language panel and the code list
  // follows; a higher one is reported and typed again.
  void AcceptLanguageCode();

  // Click handlers of the edit buttons.
  void CmdKlar_Click();
  void CmdBort_Click();
  void CmdBryt_Click();

  // One tick of the edit time-out (interval 1000 ms). Does nothing while the
  // timer is off, a box is open, a record call is under way or the program
  // is leaving.
  void TidVisa_Timer();

  // 0 opening, 1 new (NYSKAPA), 2 existing (EDITERA).
  qint16 RecordMode = 0;
  // The text a value field held when it got the focus.
  QString PreviousText;

  QPushButton* CmdBort = nullptr;
  QPushButton* CmdBryt = nullptr;
  QPushButton* CmdKlar = nullptr;
  QLabel* LblTyp = nullptr;     // NYSKAPA / EDITERA, where the window shows it
  QLabel* LblDatum = nullptr;   // Datum of the open record
  QLabel* LblTiden = nullptr;   // seconds left (edit time-out)
  ProgramTimer* TidVisa = nullptr;

 protected:
  const EditCycleSettings& Cycle() const { return cycle_; }

  // --- What the window supplies ---
  // The key of the record being worked on.
  virtual QString RecordKey() const = 0;
  // The code the delete question names.
  virtual QString DeleteQuestionCode() const = 0;
  // Back to the window's list (after a write, a delete, a release): by
  // default the code list, enabled on white, takes the focus.
  virtual void ReturnToList();
  // A guard of "&OK" that refuses (and places the focus itself): true refuses.
  virtual bool RefuseWrite() { return false; }
  // "&AvBryt" before a record is chosen may lead back to an earlier key step
  // instead: true when it did.
  virtual bool CancelToKeyStep() { return false; }
  // A guard of "&TaBort" asked before the delete question (the record must
  // not go): true refuses; the guard has told the user and placed the focus.
  virtual bool RefuseDelete() { return false; }
  // The delete question answered other than Ja: the record stays open; what
  // the window changes besides (the focus goes to "&OK" afterwards).
  virtual void DeleteKept() {}

  // --- Building the window ---
  // The three edit buttons on their frames, one under the other from `top`.
  void PlaceEditButtons(int leftTwips, int topTwips);
  // "NYSKAPA"/"EDITERA" label; and the seconds-left label of the time-out.
  void SetTypeLabel(QLabel* label) { LblTyp = label; }
  void SetTimeLabel(QLabel* label) { LblTiden = label; }
  // A value field's place in the record: the last `shown` characters of the
  // record field (all of it by default); written back blank-filled in front.
  template <int N>
  void BindField(QLineEdit* field, FixedText<N> RegisterRecord::*member, int shown = N) {
    bindings_.push_back({field, [member, shown] { return (CurrentRegister.*member).str().right(shown); },
                         [member, shown](const QString& text) {
                           CurrentRegister.*member = QString(N - shown, QLatin1Char(' ')) + text;
                         }});
  }
  // A value field that holds the first `shown` characters of the record
  // field; written back blank-filled after.
  template <int N>
  void BindFieldLeft(QLineEdit* field, FixedText<N> RegisterRecord::*member, int shown) {
    bindings_.push_back({field, [member, shown] { return (CurrentRegister.*member).str().left(shown); },
                         [member](const QString& text) { CurrentRegister.*member = text; }});
  }
  QList<QLineEdit*> BoundFields() const;
  // The record's fields that are no value field (a copy of the key, say),
  // filled before the record is packed for a write.
  virtual void CompleteRecord() {}

  // The value-field pattern: on GotFocus the prompt goes to the status line,
  // the text is kept in PreviousText and emptied, the field turns yellow; on
  // leaving, an empty field gets PreviousText back, `format` makes the text
  // the field keeps (showing its notices) and an enabled field turns white.
  void ConnectValueField(QLineEdit* field, std::function<QString()> prompt,
                         std::function<QString(QString)> format);

  // --- The code step ---
  // The key step most windows end in: an editable list of the codes and a
  // code field beside it, the code field's length being the code's.
  // ConnectCodeStep wires the two (in this order, before what follows them):
  // - the list: GotFocus runs `listGotFocus`; a typed character TestCode
  //   refuses is shown and does not reach the text (Backspace and Escape
  //   pass); its edited text is opened (OpenListCode); Enter opens its text,
  //   or moves to the code field when the text is empty;
  // - the code field: GotFocus asks for `codeWord` on the status line (and
  //   restarts the edit time-out's count), the list turns white and the field
  //   yellow; its Change runs `fieldChange`; Enter moves back to the list
  //   when the field is empty, reports a code too short, else opens the code
  //   (OpenCodeRecord).
  // Both turn white when left.
  void ConnectCodeStep(QComboBox* list, QLineEdit* field, const QString& codeWord, Handler listGotFocus,
                       Handler fieldChange);
  // The language step before the code step, in a one-digit field: GotFocus
  // asks for a language from the panel, turns the list and the code field
  // off, empties the key fields (ClearRegisterFields) and shows the
  // languages; Enter takes the language (AcceptLanguageCode); its Change
  // runs `change`; it turns white when left.
  void ConnectLanguageStep(QLineEdit* language, Handler change);
  // The test a code typed into the code field or the list passes: digits
  // unless the window says otherwise.
  virtual ValidationResult TestCode(const QString& code) const;
  // A code from the list's text (typed, or its item chosen): once it is
  // whole it is tested as the code field tests it and opened upper-cased; a
  // refused one is shown and the list's text emptied.
  void OpenListCode(const QString& text);
  // The list filled with an item (`item()` of the record in CurrentRegister)
  // for every record whose key starts with `prefix`, its text emptied.
  // Returns how many items it holds.
  qint16 FillCodeList(const QString& prefix, const std::function<QString()>& item);
  // The filled list offered: with codes in it the list is the field to
  // choose in (yellow, the code field white); without, the focus goes on to
  // the code field.
  void OfferCodeList(qint16 count);

  // --- Steps of the cycle ---
  // The edit state cleared: type label, edit buttons off, value fields off
  // and emptied, date emptied, time-out stopped.
  void ClearEditState();
  // Locks the key fields (disabled, light yellow) and the exit, opens the
  // record (RecordMode); an existing one is shown in the bound fields, with
  // "&TaBort" and "&OK", and its time-out runs.
  void OpenRecord(const QList<QWidget*>& keyFields);
  // Enables "&OK" and moves the focus there.
  void MoveToOk();

 private:
  void CmdKlar_GotFocus();
  void CodeList_KeyPress(qint16& keyAscii);
  void CodeField_GotFocus();
  void CodeField_KeyPress(qint16& keyAscii);
  void Language_GotFocus();

  struct FieldBinding {
    QLineEdit* field;
    std::function<QString()> read;
    std::function<void(const QString&)> write;
  };
  EditCycleSettings cycle_;
  std::vector<FieldBinding> bindings_;
  QComboBox* codeList_ = nullptr;
  QLineEdit* codeField_ = nullptr;
  QString codeWord_;
  QLineEdit* language_ = nullptr;
};

}  // namespace brq
