#pragma once
// The validators and the number routines applied to a field of the main
// window: the refusal shown in its box, the text the routine leaves written
// back into the field by the program's own hand (SuppressEvents held, so the
// field's Change handler stays out).
#include <QString>

#include "sub/testhtdm.h"
#include "sub/validators.h"

class QLineEdit;

namespace brq {

// Writes `text` into the field while SuppressEvents is held.
void SetFieldText(QLineEdit* field, const QString& text);

// Shows the refusal of a validator, if any; returns its result.
qint16 ShowResult(const ValidationResult& r);

// A character test (TestLetters, TestDigits, TestLettersDigits,
// TestBlankLettersDigits) on the field's text, as a Change handler runs it:
// refused, the refusal is shown and the field emptied and focused again.
qint16 CheckFieldCharacters(QLineEdit* field, ValidationResult (*test)(const QString&));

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

}  // namespace brq
