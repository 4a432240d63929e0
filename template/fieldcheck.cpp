/*
 * Applies the validators and number routines to Qt widgets and writes back the texts they leave,
 * each written under SuppressEventsHere so the field's change handling stays out. Refusals and
 * notices go through Show, and each check returns the routine's 0 or 1.
 */
#include "template/fieldcheck.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/colours.h"
#include "sub/globals.h"
#include "sub/sparhtdm.h"
#include "sub/states.h"

namespace brq {

void EnableWhite(QWidget* w) {
  w->setEnabled(true);
  SetBackColour(w, colour::White);
}

void DisableField(QWidget* w, std::uint32_t c) {
  w->setEnabled(false);
  SetBackColour(w, c);
}

void DisableField(QWidget* w) { DisableField(w, colour::LightGrey); }

void EnableButton(QPushButton* b, std::uint32_t c) {
  b->setEnabled(true);
  SetBackColour(b, c);
}

void DisableButton(QPushButton* b) {
  b->setEnabled(false);
  SetBackColour(b, colour::Grey);
}

void SetFieldText(QLineEdit* field, const QString& text) {
  // The guard lasts to the end of the function, so it covers the setText and the change signal it
  // raises.
  SuppressEventsHere suppressed;
  field->setText(text);
}

void ClearComboText(QComboBox* combo) {
  combo->setCurrentIndex(-1);
  combo->setEditText(QString());
}

qint16 ShowResult(const ValidationResult& r) {
  (void)Show(r.notice);
  return r.result;
}

qint16 CheckFieldCharacters(QLineEdit* field, ValidationResult (*test)(const QString&)) {
  const qint16 result = ShowResult(test(field->text()));
  if (result == 1) {
    SetFieldText(field, QString());
    field->setFocus(Qt::OtherFocusReason);
  }
  return result;
}

bool DigitsFieldFull(QLineEdit* field) {
  // The fill test runs only on accepted text; a refused text has already been emptied.
  return CheckFieldCharacters(field, TestDigits) == 0 && field->text().size() == field->maxLength();
}

bool FieldFullDroppingRefused(QLineEdit* field, ValidationResult (*test)(const QString&)) {
  const QString text = field->text();
  if (ShowResult(test(text)) != 0) {
    // The refused characters go wherever they came in (typed inside the
    // text, pasted with others); the rest stays, the cursor after it.
    QString kept;
    // Each character is tested on its own, and every refused one before the caret moves it one
    // place left: "12a3" with the caret at 4 keeps "123" with the caret at 3.
    int cursor = field->cursorPosition();
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (test(QString(text.at(i))).result == 0)
        kept += text.at(i);
      else if (i < field->cursorPosition())
        --cursor;
    }
    SetFieldText(field, kept);
    field->setCursorPosition(cursor);
    return false;
  }
  return text.size() >= field->maxLength();
}

qint16 CheckYesNoField(QLineEdit* field) {
  const ValidationResult r = TestYesNo(field->text());
  // The text is written back only when the validator changed it, for example by upper-casing "j".
  if (field->text() != r.text) SetFieldText(field, r.text);
  // The colours are set before the refusal box is shown.
  SetBackColour(field, std::uint32_t(YesNoBackColour));
  SetForeColour(field, std::uint32_t(YesNoForeColour));
  return ShowResult(r);
}

qint16 CheckIntervalOrder(const QString& from, const QString& to) {
  SuppressEventsHere suppressed;
  return ShowResult(TestIntervalOrder(from, to));
}

qint16 CheckNumberField(QLineEdit* field, qint16& intDigits, qint16 decDigits, SignMode& signMode) {
  QString text = field->text();
  const NumberCheckResult r = CheckNumberFormat(text, intDigits, decDigits, signMode);
  // Replacing "," with "." keeps the length, so the old caret position still points to the same
  // place.
  if (text != field->text()) {
    // The point takes the comma's place: the caret stays where the user
    // left it, so that what is typed next goes where it is typed.
    const int cursor = field->cursorPosition();
    SetFieldText(field, text);
    field->setCursorPosition(cursor);
  }
  (void)Show(r.notice);
  return r.result;
}

void FormatNumberInField(QLineEdit* field, qint16& intDigits, qint16 decDigits, SignMode& signMode) {
  QString text = field->text();
  const QList<Notice> notices = FormatNumberField(text, intDigits, decDigits, signMode);
  // All notices are shown before the text is written.
  for (const Notice& n : notices) (void)Show(n);
  if (text != field->text()) SetFieldText(field, text);
}

QString FormattedNumber(QString text, qint16 intDigits, qint16 decDigits, SignMode signMode) {
  for (const Notice& n : FormatNumberField(text, intDigits, decDigits, signMode)) (void)Show(n);
  return text;
}

}  // namespace brq
