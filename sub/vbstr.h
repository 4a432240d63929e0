#pragma once
// Number to text as the run-time library writes it into messages: a leading
// blank before a number that is not negative (" 5", "-5").
#include <QString>

namespace brq {

QString StrNum(qint64 n);

}  // namespace brq
