#include "sub/fixedtext.h"

namespace brq {

// Cuts, or pads with blanks, to exactly width characters; zero or negative width gives empty.
QString FitToWidth(const QString& text, int width) {
  if (width <= 0) return {};
  if (text.size() >= width) return text.left(width);
  return text + QString(width - text.size(), QLatin1Char(' '));
}

}  // namespace brq
