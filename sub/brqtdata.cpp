// The business-register record normaliser (module BRQTDATA).
#include "platform/qcp1252.h"
#include "sub/brq_data.h"

namespace brq {

void NormalizeRegisterRecord(RegisterRecord& record, const QString& todayYmd) {
  // Comparisons are by code point: the characters Windows-1252 places at
  // 0x80-0x9F (€, Š ...) lie above "Ö" and are blanked like Ü.
  const QChar highest(0xD6);  // Ö
  QString text = Cp1252Upper(record.Text.str());
  for (QChar& c : text)
    if (c < QLatin1Char(' ') || c > highest) c = QLatin1Char(' ');
  const QString& k1 = record.K1;
  if (k1 > QLatin1String("9") || k1 < QLatin1String("0")) record.K1 = QStringLiteral("0");
  const QString& k2 = record.K2;
  if (TableCode(record.Kod) != QLatin1String("VK") && (k2 > QLatin1String("99") || k2 < QLatin1String("00")))
    record.K2 = QStringLiteral("00");
  const QString& sign = record.Signatur;
  if (sign > QString(4, highest) || sign < QLatin1String("AAAA")) record.Signatur = QStringLiteral("VENK");
  if (record.Datum.str() < QLatin1String("20000101")) record.Datum = todayYmd;
  record.Text = text;
}

}  // namespace brq
