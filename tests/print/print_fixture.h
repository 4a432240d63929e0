#pragma once
// The print program BRQU0100 started in this process on its own demo
// installation, every platform seam replaced by its double and the printers
// by named fakes whose jobs are recordings; today is 2022-10-17 09:30.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/printers.h"
#include "platform/qcp1252.h"
#include "platform/testdoubles.h"
#include "programs/families/print/printwindow.h"
#include "sub/records.h"
#include "sub/runtime.h"
#include "tests/register/register_support.h"
#include "tests/support/demofixture.h"

namespace brq::test {

class PrintFixture : public DemoWindowFixture<PrintWindow> {
 protected:
  void SetUp() override {
    DemoWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    SetPrinterCatalogue(&printers);
    // The menu the exit returns to (a stand-in: the launcher double starts nothing).
    QFile::copy(QStringLiteral(BRQ_BUILD_DIR_PATH "/bin/standin"),
                RealPathOf(QStringLiteral("P:\\VENKPRG\\BRQ\\BRQMENYN.EXE")));
  }
  void TearDown() override {
    DemoWindowFixture::TearDown();
    SetPrinterCatalogue(nullptr);
  }

  // SKRIVARE.DAT with these lines (Windows-1252, CR LF).
  void WriteChoices(const QStringList& lines) {
    QFile f(RealPathOf(QStringLiteral("C:\\WINVENK\\SYSTEM\\SKRIVARE.DAT")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString& l : lines) f.write(ToCp1252(l) + "\r\n");
  }

  // The window made and prepared for the user, not yet loaded.
  void Prepare(const QString& user = QStringLiteral("BJÖR")) {
    PrepareProgramStart(QStringLiteral("BRQU0100"), user);
    window = std::make_unique<PrintWindow>();
  }
  // Prepared, loaded and active: true when the start-up passed.
  bool Start(const QString& user = QStringLiteral("BJÖR")) {
    Prepare(user);
    return window->Load() && Activate(window.get());
  }

  // FROM and TO typed, each closed with Enter (an empty one gives the lowest
  // or highest code): the preset printer is activated and OK gets the focus.
  void EnterInterval(const QString& from, const QString& to) {
    window->TxtFom1->setFocus();
    TypeIntoFocus(from);
    if (FocusName() == QLatin1String("TxtFom1")) PressIntoFocus(Qt::Key_Return);
    TypeIntoFocus(to);
    if (FocusName() == QLatin1String("TxtTom1")) PressIntoFocus(Qt::Key_Return);
  }
  // A whole print of the interval; the summary box is answered.
  void PrintInterval(const QString& from, const QString& to) {
    EnterInterval(from, to);
    ASSERT_EQ(FocusName(), QStringLiteral("CmdKlar")) << BoxLog();
    seams->boxes.Then(QStringLiteral("CmdExit"));
    QTest::mouseClick(window->CmdKlar, Qt::LeftButton);
  }

  // The recording of the last job.
  RecordingPrintDevice* LastJob() const {
    return printers.jobs.empty() ? nullptr : printers.jobs.back().device;
  }

  QString LastBoxText() const { return seams->boxes.seen.empty() ? QString() : seams->boxes.seen.back().text; }

  NamedPrinterCatalogue printers{{QStringLiteral("Kontor HP"), QStringLiteral("PDF")}};
};

// A 51-character record of BRQ-DATA.BTR from its nine fields.
inline QString Rec(const QString& kod, const QString& d1, const QString& d2, const QString& d3, const QString& text,
                   const QString& k1, const QString& k2, const QString& sign, const QString& datum) {
  return FixText(kod, 4) + FixText(d1, 7) + FixText(d2, 3) + FixText(d3, 2) + FixText(text, 20) + FixText(k1, 1) +
         FixText(k2, 2) + FixText(sign, 4) + FixText(datum, 8);
}

// The key of the i-th of the stock records ("C000", "C001", ...).
inline QString StockKey(int i) { return QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')); }

// `count` records C000... of the text "stock" in lower case, which a print
// rewrites upper-cased: enough for several pages.
inline QStringList StockRecords(int count) {
  QStringList records;
  for (int i = 0; i < count; ++i)
    records << Rec(StockKey(i), "", "", "", "stock", "1", "01", "BJÖR", "20220101");
  return records;
}

}  // namespace brq::test
