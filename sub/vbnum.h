#pragma once
// The run-time library's number conversions, done on decimal text so that
// what is shown or stored never passes through binary floating point or the
// locale: Val (text to number), number to text with its leading blank, and the
// digit-placeholder formatting of the number fields.
#include <QByteArray>
#include <QString>

namespace brq {

// An exact decimal number: sign, digits and the count of digits after the point.
class Decimal {
 public:
  Decimal() = default;  // zero
  // digits: '0'-'9' only; value = digits x 10^-scale (scale may be negative).
  Decimal(bool negative, const QByteArray& digits, int scale);
  static Decimal FromInt(qint64 n);

  bool isZero() const { return digits_.isEmpty(); }
  bool isNegative() const { return negative_; }
  // Digits without leading zeros and without trailing zeros after the point.
  const QByteArray& digits() const { return digits_; }
  int scale() const { return scale_; }  // >= 0
  // Digits before the point, "" for a value below 1.
  QByteArray integerDigits() const;
  // Exactly `decimals` digits after the point (the value must not have more).
  QByteArray fractionDigits(int decimals) const;
  Decimal abs() const;
  Decimal negated() const;

  int compare(const Decimal& other) const;  // -1, 0, 1
  bool operator==(const Decimal& o) const { return compare(o) == 0; }
  bool operator<(const Decimal& o) const { return compare(o) < 0; }
  bool operator>(const Decimal& o) const { return compare(o) > 0; }
  bool operator<=(const Decimal& o) const { return compare(o) <= 0; }
  bool operator>=(const Decimal& o) const { return compare(o) >= 0; }

 private:
  void normalise();
  bool negative_ = false;
  QByteArray digits_;
  int scale_ = 0;
};

// Val: the longest leading part of the text that forms a number: leading
// blanks, an optional sign, digits with at most one "." as the decimal point.
// Reading stops at the first other character; no number at all reads as 0.
// "1A" reads as 1, "1,5" as 1, "1E2" as 1, "- 5" as 0.
Decimal Val(const QString& text);

// Number to text as the run-time library writes it: a leading blank before a
// number that is not negative, "." as decimal point, no trailing zeros and no
// zero before the point of a value between -1 and 1 (" .05", "-.5", " 0").
QString StrNum(const Decimal& value);

// Int(0.5 + v x 10^decimals) / 10^decimals: halves go up, also below zero
// (-2.5 with 0 decimals gives -2). Negative decimals round to tens, hundreds...
Decimal RoundHalfUp(const Decimal& value, int decimals);

// The number formatted with a digit-placeholder pattern of "#" characters,
// followed by "0." and `decimals` "0" characters when decimals > 0: at least
// one digit before the point and exactly `decimals` after it (rounded half away
// from zero); with no decimals a zero value gives "". "#" never cuts digits, so
// the count of "#" does not change the result.
QString FormatNumberPattern(const Decimal& value, int decimals);

// "0" to "9" only.
inline bool IsDigitChar(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Count of digits before the point (0 for a value below 1).
int IntegerDigitCount(const Decimal& value);

}  // namespace brq
