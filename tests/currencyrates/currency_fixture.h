#pragma once
// BRQV0100 started in this process on its own demo installation, every
// platform seam replaced by its test double; today is 2022-10-17.
#include <QFile>
#include <QMap>
#include <QTest>
#include <cstring>

#include "engine/btrcall.h"
#include "engine/engine.h"
#include "platform/colours.h"
#include "platform/qcp1252.h"
#include "programs/families/currency/currencywindow.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/register/register_support.h"
#include "tests/support/demofixture.h"

namespace brq::test {

inline const QString kToday = QStringLiteral("20221017");

// The menu's link record for BRQV0100, with `returnProgram` as the program
// it returns to (line 5). False when the file could not be written.
inline bool PrepareStartWithReturn(const QString& returnProgram) {
  PrepareProgramStart(QStringLiteral("BRQV0100"), QStringLiteral("BJÖR"));
  QFile link(RealPathOf(LinkAreaPath()));
  if (!link.open(QIODevice::ReadWrite)) return false;
  QStringList lines = FromCp1252(link.readAll()).split(QStringLiteral("\r\n"));
  if (lines.size() < 5) return false;
  lines[4] = FixText(returnProgram, 8);
  return link.resize(0) && link.write(ToCp1252(lines.join(QStringLiteral("\r\n")))) > 0;
}

class CurrencyFixture : public DemoWindowFixture<CurrencyWindow> {
 protected:
  bool Start(const QString& returnProgram = QString()) {
    if (!PrepareStartWithReturn(returnProgram)) return false;
    window = std::make_unique<CurrencyWindow>();
    try {
      if (!window->Load()) return false;
    } catch (const ProgramEnded&) {
      ADD_FAILURE() << "the program ended at its start: " << BoxLog();
      return false;
    }
    return Activate(window.get());
  }
  // The countries the grid lists, top to bottom.
  QStringList GridCodes() const {
    QStringList codes;
    for (int r = 1; r <= window->GridRowCount; ++r) codes << window->GridBox->Text(r, 1);
    return codes;
  }
  int GridRowOf(const QString& code) const {
    for (int r = 1; r <= window->GridRowCount; ++r)
      if (window->GridBox->Text(r, 1) == code) return r;
    return 0;
  }
  // A click on a cell of the grid, as the user clicks it.
  void ClickCell(int row, int column) {
    CurrencyGrid* g = window->GridBox;
    const QModelIndex index = g->model()->index(row - 1, column - 1);
    g->scrollTo(index);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->visualRect(index).center());
  }
  // Opens a country: "&Nytt" and its code typed.
  void OpenByCode(const QString& code) {
    Click(window->CmdNytt);
    TypeIntoFocus(code);
  }
  QString BoxTexts() const {
    QStringList texts;
    for (const BoxSeen& b : seams->boxes.seen) texts << b.text;
    return texts.join(QLatin1Char('|'));
  }
};

// The 51-character currency record from its fields, stamped.
inline QString CurrencyRecord(const QString& code, const QString& rate, const QString& currency, const QString& d3,
                              const QString& country, const QString& decimals, const QString& k2,
                              const QString& sign = QStringLiteral("BJÖR"), const QString& date = kToday) {
  return QStringLiteral("VK") + code + FixText(rate, 7) + FixText(currency, 3) + FixText(d3, 2) + FixText(country, 20) +
         FixText(decimals, 1) + FixText(k2, 2) + FixText(sign, 4) + FixText(date, 8);
}

// Another program's handle on BRQ-DATA.BTR: `key` replaced by `record`
// (deleted when `record` is empty), as the base-currency program writes VK00.
inline int ReplaceRecordElsewhere(const QString& key, const QString& record) {
  unsigned char block[128] = {};
  unsigned char data[4096] = {};
  unsigned char keyBuffer[255] = {};
  const QByteArray path = ToCp1252(QStringLiteral("D:\\BRQDAT\\BRQ\\BRQ-DATA.BTR"));
  std::memcpy(keyBuffer, path.constData(), size_t(path.size()));
  uint32_t length = 0;
  int status = BTRCALL(BtrOp::Open, block, data, &length, keyBuffer, 255, 0);
  if (status != 0) return status;
  std::memset(keyBuffer, ' ', sizeof keyBuffer);
  const QByteArray k = ToCp1252(key);
  std::memcpy(keyBuffer, k.constData(), size_t(k.size()));
  length = sizeof data;
  status = BTRCALL(BtrOp::GetEqual + BtrOp::SingleLockNoWait, block, data, &length, keyBuffer, uint8_t(k.size()), 0);
  if (status == 0) {
    if (record.isEmpty()) {
      status = BTRCALL(BtrOp::Delete, block, data, &length, keyBuffer, uint8_t(k.size()), 0);
    } else {
      const QByteArray r = ToCp1252(record);
      std::memcpy(data, r.constData(), size_t(r.size()));
      length = uint32_t(r.size());
      status = BTRCALL(BtrOp::Update, block, data, &length, keyBuffer, uint8_t(k.size()), 0);
    }
  }
  uint32_t none = 0;
  BTRCALL(BtrOp::Close, block, data, &none, keyBuffer, 0, 0);
  return status;
}

}  // namespace brq::test
