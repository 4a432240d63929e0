#pragma once
// Number formatting of numeric fields (module SPARHTDM): rounded, "." as the
// decimal point, right-aligned with blanks to the field's width.
#include <QList>
#include <QString>

#include "sub/notice.h"
#include "sub/testhtdm.h"

namespace brq {

// Replaces text by its display form. Mode 4, and a negative value in mode 0
// or 1, change intDigits and signMode for the caller. The notices come back in
// the order they are to be shown (the sign-mode warning, kind 2, then a
// parameter or rounding error, kind 3); on an error text stays as it was.
[[nodiscard]] QList<Notice> FormatNumberField(QString& text, qint16& intDigits, qint16 decDigits, SignMode& signMode);

// The warning for a negative value in mode 0 or 1; mode becomes 2, and in
// mode 0 the value gets one integer digit fewer.
Notice AdjustNegativeSignMode(const QString& work, qint16& intDigits, SignMode& signMode);

}  // namespace brq
