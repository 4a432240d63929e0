#pragma once
// The window of the registers that keep each entry in two records: a first
// record (its table code first in the key) and a second one under the second
// table code with the same language and code. The user picks a language,
// then a code from the list or typed in; both records are opened under the
// record lock, edited in one go and written with "&OK" in one transaction:
// both records or, after a failure (reported) or a crash, neither. Above the entry fields a read-only list shows every
// entry of the language, both records joined; an entry whose second record
// is missing is reported, gets a blank second record and is shown from the
// next filling on. "&TaBort" deletes the first record only.
//
// The record edit cycle (template/recordedit.h) works on the first record;
// this window adds the second record, the language step, the code list and
// the entry list.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

#include "programs/families/pair/pairsettings.h"
#include "template/recordedit.h"

namespace brq {

class PairWindow : public RecordEditWindow {
  Q_OBJECT
 public:
  explicit PairWindow(const PairSettings& settings);
  const PairSettings& Settings() const { return settings_; }

  bool Load() override;

  // Window procedures.
  void InitRegisterForm();
  void ClearRegisterFields() override;
  void ShowTermsList();
  void LoadCodeList(qint16& count);
  void OpenCodeRecord() override;
  // Writes the first record (mode = RecordMode), then the second
  // (SecondRecordMode), in one transaction: result 0 both written, 1 neither
  // (the failure reported, no lock left).
  void WriteCodeRecord(qint16 mode, qint16& result) override;

  // The keys of the two records: table code, language, code.
  QString RecordKey() const override;
  QString SecondRecordKey() const;

  // 0 opening, 1 the second record is new, 2 it exists.
  qint16 SecondRecordMode = 0;
  qint16 ListCount = 0;
  // The lines of the entry list as RichBox shows them.
  QStringList ListLines;

  // Controls (object names as the window's design names them).
  QLabel* RubText = nullptr;
  QLabel* BrqData = nullptr;
  QFrame* Frame1 = nullptr;
  QPlainTextEdit* RichBox = nullptr;
  QLineEdit* TxtSkod = nullptr;
  QComboBox* CboData = nullptr;
  QLabel* LblIndex = nullptr;
  QLabel* HlpText1 = nullptr;
  QLineEdit* TxtData = nullptr;
  // Payment terms: TxtKtid (credit days) and TxtKlar (the 40-character text);
  // requirements: TxtRad1 and TxtRad2 (a row each).
  QLineEdit* TxtKtid = nullptr;
  QLineEdit* TxtKlar = nullptr;
  QLineEdit* TxtRad1 = nullptr;
  QLineEdit* TxtRad2 = nullptr;
  QLabel* LblXfile = nullptr;

 protected:
  QString DeleteQuestionCode() const override;
  void ReturnToList() override;
  bool RefuseWrite() override;
  bool CancelToKeyStep() override;

 private:
  bool Terms() const { return settings_.kind == PairKind::Terms; }
  void BuildWindow();
  void ConnectHandlers();
  // The value field the entry starts in, and the one after it.
  QLineEdit* FirstValueField() const { return Terms() ? TxtKtid : TxtRad1; }
  QLineEdit* SecondValueField() const { return Terms() ? TxtKlar : TxtRad2; }
  // The field "&OK" refuses to confirm while it is blank.
  QLineEdit* GuardedField() const { return Terms() ? TxtKlar : TxtRad1; }
  // The list line of the first record (in CurrentRegister) and the text of
  // the second joined to it.
  QString ListLine(const QString& code, const QString& secondText, int& number) const;
  QString CodeListItem() const;
  // Reads `key` with the lock: 2 found (CurrentRegister filled), 1 not.
  qint16 ReadLocked(const QString& key);
  // Before a write: mode 2 reads the record again with the lock (false when
  // it cannot be read: it is not written); mode 1 starts from a blank record.
  bool PrepareWrite(const QString& key, qint16 mode);
  // The second record's text: characters 21 to 40 of the term (the text
  // filled to 40 first), or row 2.
  QString SecondText() const;

  // Handlers.
  void CboData_GotFocus();
  void CheckCreditDaysKeys();
  void TxtKlar_GotFocus();
  void TxtKlar_LostFocus();
  void RichBox_GotFocus();

  const PairSettings settings_;
};

// The program's main: the window of `program`'s row, started and run.
int RunPairProgram(const QString& program, int argc, char** argv);

}  // namespace brq
