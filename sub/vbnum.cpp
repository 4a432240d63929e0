/*
 * Keeps numbers as a sign, a string of ASCII digits and a scale, so that reading, comparing,
 * rounding and writing stay exact in decimal. Every Decimal passes through normalise when built,
 * and compare and CompareAligned rely on the form it leaves: no leading zeros, no trailing
 * fraction zeros, and zero as empty digits that are not negative. Val builds a Decimal from text,
 * while StrNum, RoundHalfUp and FormatNumberPattern work on its digits and scale directly.
 */
#include "sub/vbnum.h"

#include <algorithm>

namespace brq {

namespace {

// Compares two digit strings of equal scale as whole numbers.
int CompareAligned(const QByteArray& a, const QByteArray& b) {
  // Valid only for digits without leading zeros: then a longer string is the larger number, and
  // equal lengths compare byte by byte.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Adds one to a digit string ("" counts as 0).
QByteArray Increment(QByteArray d) {
  int i = d.size() - 1;
  while (i >= 0 && d[i] == '9') d[i--] = '0';
  if (i < 0)
    d.prepend('1');
  else
    d[i] = static_cast<char>(d[i] + 1);
  return d;
}

}  // namespace

Decimal::Decimal(bool negative, const QByteArray& digits, int scale)
    : negative_(negative), digits_(digits), scale_(scale) {
  normalise();
}

Decimal Decimal::FromInt(qint64 n) {
  QByteArray d = QByteArray::number(n);
  bool neg = d.startsWith('-');
  if (neg) d.remove(0, 1);
  return Decimal(neg, d, 0);
}

void Decimal::normalise() {
  // A negative scale becomes zeros after the digits: "12" with scale -2 is 1200.
  if (scale_ < 0) {
    digits_.append(QByteArray(-scale_, '0'));
    scale_ = 0;
  }
  int lead = 0;
  while (lead < digits_.size() && digits_[lead] == '0') ++lead;
  digits_.remove(0, lead);
  // Only zeros after the point are dropped: "01200" with scale 3 becomes "12" with scale 1, that
  // is 1.2.
  int trail = 0;
  while (trail < scale_ && trail < digits_.size() && digits_[digits_.size() - 1 - trail] == '0') ++trail;
  digits_.chop(trail);
  scale_ -= trail;
  if (digits_.isEmpty()) {
    negative_ = false;
    scale_ = 0;
  }
}

QByteArray Decimal::integerDigits() const {
  return digits_.size() > scale_ ? digits_.left(digits_.size() - scale_) : QByteArray();
}

QByteArray Decimal::fractionDigits(int decimals) const {
  // A fraction with fewer digits than its scale gets leading zeros: digits "5" with scale 2 gives
  // "05".
  QByteArray f = digits_.size() >= scale_ ? digits_.right(scale_) : QByteArray(scale_ - digits_.size(), '0') + digits_;
  return f + QByteArray(std::max(0, decimals - scale_), '0');
}

Decimal Decimal::abs() const {
  Decimal d = *this;
  d.negative_ = false;
  return d;
}

Decimal Decimal::negated() const {
  Decimal d = *this;
  if (!d.isZero()) d.negative_ = !d.negative_;
  return d;
}

int Decimal::compare(const Decimal& other) const {
  if (negative_ != other.negative_) return negative_ ? -1 : 1;
  int s = std::max(scale_, other.scale_);
  QByteArray a = digits_ + QByteArray(s - scale_, '0');
  QByteArray b = other.digits_ + QByteArray(s - other.scale_, '0');
  // A zero would become a run of zeros after padding, which CompareAligned would take for a longer
  // and so larger number, so it is emptied.
  if (isZero()) a.clear();
  if (other.isZero()) b.clear();
  int c = CompareAligned(a, b);
  // Both signs are equal here; below zero the larger magnitude is the smaller number.
  return negative_ ? -c : c;
}

Decimal Val(const QString& text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && text[i] == QLatin1Char(' ')) ++i;
  bool negative = false;
  // The sign must stand straight before the digits, so "- 5" reads as 0. A second point ends the
  // reading: "1.2.3" reads as 1.2.
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  QByteArray digits;
  int scale = 0;
  bool point = false;
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (IsDigitChar(c)) {
      digits += static_cast<char>(c.unicode());
      if (point) ++scale;
    } else if (c == QLatin1Char('.') && !point) {
      point = true;
    } else {
      break;
    }
  }
  return Decimal(negative, digits, scale);
}

QString StrNum(const Decimal& value) {
  if (value.isZero()) return QStringLiteral(" 0");
  QString out = value.isNegative() ? QStringLiteral("-") : QStringLiteral(" ");
  out += QString::fromLatin1(value.integerDigits());
  if (value.scale() > 0) out += QLatin1Char('.') + QString::fromLatin1(value.fractionDigits(value.scale()));
  return out;
}

namespace {

// Drops the digits past `decimals`, adding one to what is kept when `up` says so
// for the dropped part (compared with one half).
Decimal RoundMagnitude(const Decimal& value, int decimals, bool upOnHalf) {
  if (decimals >= value.scale()) return value;
  const int drop = value.scale() - decimals;
  QByteArray d = value.digits();
  // Pads with leading zeros so that at least one digit is kept: 0.004 to 2 decimals has digits
  // "4", padded to "04", kept "0", dropped "4", which rounds to zero.
  if (d.size() < drop + 1) d.prepend(QByteArray(drop + 1 - d.size(), '0'));
  QByteArray head = d.left(d.size() - drop);
  QByteArray tail = d.right(drop);
  QByteArray half = '5' + QByteArray(drop - 1, '0');
  int c = CompareAligned(tail, half);
  if (c > 0 || (c == 0 && upOnHalf)) head = Increment(head);
  // Negative decimals work too: 1234 to -2 decimals keeps "12" and drops "34", which is below
  // "50", and scale -2 makes it 1200.
  return Decimal(value.isNegative(), head, decimals);
}

}  // namespace

Decimal RoundHalfUp(const Decimal& value, int decimals) {
  // Below zero the half goes towards zero: floor(-2.5 + 0.5) = -2.
  return RoundMagnitude(value, decimals, !value.isNegative());
}

QString FormatNumberPattern(const Decimal& value, int decimals) {
  const int dec = std::max(0, decimals);
  Decimal r = RoundMagnitude(value, dec, true);
  QString out;
  // A value that rounds to zero, such as -0.4 with no decimals, loses its sign in normalise and
  // gives "".
  if (r.isZero() && dec == 0) return out;
  if (r.isNegative()) out += QLatin1Char('-');
  QByteArray intPart = r.integerDigits();
  if (dec > 0) {
    out += intPart.isEmpty() ? QStringLiteral("0") : QString::fromLatin1(intPart);
    out += QLatin1Char('.') + QString::fromLatin1(r.fractionDigits(dec));
  } else {
    out += QString::fromLatin1(intPart);
  }
  return out;
}

int IntegerDigitCount(const Decimal& value) { return static_cast<int>(value.integerDigits().size()); }

}  // namespace brq
