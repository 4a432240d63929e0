#pragma once
// Fixed-width text fields of the records: every assignment fills with blanks
// or cuts to the field's width, so a field always holds exactly Width characters.
#include <QString>

namespace brq {

// text filled with blanks, or cut, to width characters.
QString FitToWidth(const QString& text, int width);

template <int Width>
class FixedText {
 public:
  static constexpr int kWidth = Width;
  FixedText() : value_(Width, QLatin1Char(' ')) {}
  FixedText(const QString& text) : value_(FitToWidth(text, Width)) {}  // NOLINT: assignment from text
  FixedText& operator=(const QString& text) {
    value_ = FitToWidth(text, Width);
    return *this;
  }
  const QString& str() const { return value_; }
  operator const QString&() const { return value_; }  // NOLINT
  bool operator==(const FixedText&) const = default;

 private:
  QString value_;
};

}  // namespace brq
