#pragma once
// Numeric field check (module TESTHTDM) and the sign rule shared with the
// number formatting (module SPARHTDM).
#include <QString>

#include "sub/notice.h"

namespace brq {

// Sign rule of a numeric field, 0 to 4:
// 0 no sign, 1 positive ("+" allowed), 2 negative only ("-" required, one
// position wider), 3 either sign (one position wider), 4 chosen by the value
// (a negative value as 2 with one integer digit fewer, any other as 0).
using SignMode = qint16;

// Display width: integer digits, the point and the decimals when decimals are
// asked for, and one position for the sign in modes 2 and 3.
qint16 FieldWidth(qint16 intDigits, qint16 decDigits, SignMode signMode);

struct [[nodiscard]] NumberCheckResult {
  qint16 result = 0;  // 0 accepted, 1 refused
  Notice notice;      // the refusal (standard box) or the parameter error (kind 3)
};

// Tests what the user typed against the field's integer digits, decimals and
// sign rule. Every "," in text becomes "."; mode 4 is resolved into intDigits
// and signMode, which the caller keeps. Only the first character is tested one
// by one: "1A" passes.
NumberCheckResult CheckNumberFormat(QString& text, qint16& intDigits, qint16 decDigits, SignMode& signMode);

}  // namespace brq
