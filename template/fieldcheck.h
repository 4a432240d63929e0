#pragma once
// The one field API of the windows: the field states (enabled and painted,
// disabled and greyed, the edit buttons' colours), texts written by the
// program's own hand, and the validators and number routines applied to a
// field: the refusal shown in its box, the text the routine leaves written
// back into the field by the program's own hand (SuppressEvents held, so the
// field's Change handler stays out).
#include <QString>
#include <cstdint>

#include "sub/testhtdm.h"
#include "sub/validators.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace brq {

// --- Field states ---
// Enabled and painted white.
void EnableWhite(QWidget* w);
// Disabled and painted `colour` (light grey unless a state says otherwise).
void DisableField(QWidget* w, std::uint32_t colour);
void DisableField(QWidget* w);
// A button enabled on its colour, or disabled on grey.
void EnableButton(QPushButton* b, std::uint32_t colour);
void DisableButton(QPushButton* b);

// --- Texts written by the program ---
// Writes `text` into the field while SuppressEvents is held.
void SetFieldText(QLineEdit* field, const QString& text);
// Empties a combo's text with no item chosen (a combo with a current item
// would put that item's text back).
void ClearComboText(QComboBox* combo);

// --- Checks ---

// Shows the refusal of a validator, if any; returns its result.
qint16 ShowResult(const ValidationResult& r);

// A character test (TestLetters, TestDigits, TestLettersDigits,
// TestBlankLettersDigits) on the field's text, as a Change handler runs it:
// refused, the refusal is shown and the field emptied and focused again.
qint16 CheckFieldCharacters(QLineEdit* field, ValidationResult (*test)(const QString&));
// TestDigits after every change of a digits field: true when the text is
// accepted and fills the field (a refusal is handled as above).
bool DigitsFieldFull(QLineEdit* field);
// A character test after every change of a field that keeps what was typed
// before: a refused character is shown and dropped wherever it stands (the
// rest kept, the caret at the end). True when the text is accepted and fills
// the field.
bool FieldFullDroppingRefused(QLineEdit* field, ValidationResult (*test)(const QString&));

// TestYesNo on the field: the field takes the upper-cased "J"/"N" and the
// colours the validator leaves; a refusal is shown.
qint16 CheckYesNoField(QLineEdit* field);

// TestIntervalOrder with the suppression held while its refusal is shown.
qint16 CheckIntervalOrder(const QString& from, const QString& to);

// CheckNumberFormat on the field's text: the field takes the text with "."
// for ","; a refusal is shown. Mode 4 is resolved into intDigits and signMode.
qint16 CheckNumberField(QLineEdit* field, qint16& intDigits, qint16 decDigits, SignMode& signMode);

// FormatNumberField of the field's text into the field; its notices are shown
// in order, and on an error the field keeps its text.
void FormatNumberInField(QLineEdit* field, qint16& intDigits, qint16 decDigits, SignMode& signMode);
// FormatNumberField of `text` with its notices shown in order: the text it
// leaves (the format of a value field as it is left).
QString FormattedNumber(QString text, qint16 intDigits, qint16 decDigits, SignMode signMode);

}  // namespace brq
