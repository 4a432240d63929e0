/*
 * Writes a whole number as text, with a leading blank unless negative.
 */
#include "sub/vbstr.h"

namespace brq {

QString StrNum(qint64 n) {
  return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

}  // namespace brq
