// The same print job on the recording device and through the QPrinter device
// into a PDF: the PDF has the recording's pages, and its text (read back with
// poppler's pdftotext) has the recording's lines. Also where the PDF printer
// of production puts its files.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include "tests/print/print_fixture.h"
#include "tests/support/hangbound.h"

namespace brq::test {
namespace {

using PrintPdfTest = PrintFixture;

QString RunPoppler(const QString& tool, const QStringList& arguments) {
  QProcess p;
  p.start(tool, arguments);
  if (!p.waitForFinished(kHangBoundMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Lines with every run of blanks made one blank, empty lines left out.
QStringList Words(const QStringList& lines) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QStringList out;
  for (QString l : lines) {
    l = l.replace(blanks, QStringLiteral(" ")).trimmed();
    if (!l.isEmpty()) out << l;
  }
  return out;
}

TEST_F(PrintPdfTest, PdfHasTheRecordingsPagesAndLines) {
  QStringList records;
  for (int i = 0; i < 70; ++i)
    records << Rec(QStringLiteral("Q%1").arg(i, 3, 10, QLatin1Char('0')), " 1.2500", "SEK", "0J",
                   i % 2 ? QStringLiteral("Granvirke ÅÄÖ") : QStringLiteral("Furu"), "1", "01", "BJÖR", "20220101");
  ASSERT_TRUE(ImportRecords(records));
  ASSERT_TRUE(Start());
  PrintInterval(QStringLiteral("Q"), QStringLiteral("Q"));
  RecordingPrintDevice* recording = LastJob();
  ASSERT_NE(recording, nullptr);
  ASSERT_EQ(recording->pagesEnded, 1);

  // The same interval again, now through the PDF device.
  QTemporaryDir out;
  const QString pdf = out.filePath(QStringLiteral("job.pdf"));
  printers.open = [&](const QString&, const QString& documentName) { return MakePdfPrintDevice(pdf, documentName); };
  window->TxtFom1->setFocus();
  PrintInterval(QStringLiteral("Q"), QStringLiteral("Q"));
  ASSERT_TRUE(QFileInfo::exists(pdf)) << BoxLog();
  EXPECT_EQ(LastBoxText(), QStringLiteral("Önskad UTSKRIFT av 'BARQVST-REGISTRET' är UTFÖRD med 2 sidor!\r\n\r\n"
                                          "Skrivare: PDF"));

  const QString info = RunPoppler(QStringLiteral("pdfinfo"), {pdf});
  ASSERT_FALSE(info.isEmpty()) << "pdfinfo (poppler-utils) did not run";
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))))
      << info.toStdString();

  const QString text = RunPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  QStringList pages = text.split(QLatin1Char('\f'));
  while (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  ASSERT_EQ(pages.size(), 2);
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(Words(pages.at(page - 1).split(QLatin1Char('\n'))), Words(recording->PageLines(page)));
  }
}

TEST_F(PrintPdfTest, PdfPrinterOfProductionWritesToTheUsersPrintFolder) {
  SetPrinterCatalogue(nullptr);
  PrinterCatalogue& production = ThePrinterCatalogue();
  const std::optional<QStringList> names = production.InstalledPrinters();
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->last(), QStringLiteral("PDF"));
  const QString folder = RealPathOf(QStringLiteral("C:\\WINVENK\\UTSKRIFT"));
  production.SetFileFolder(folder);
  ASSERT_TRUE(production.MakeCurrent(QStringLiteral("PDF")));
  EXPECT_EQ(production.OpenJob(QStringLiteral("../X")), nullptr);  // a job's name never makes a path
  for (int n = 1; n <= 2; ++n) {
    std::unique_ptr<PrintDevice> job = production.OpenJob(QStringLiteral("BARQVST-REGISTRET"));
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(job->PrintAt(5, QStringLiteral("Sida ett"), true));
    ASSERT_TRUE(job->EndDocument());
  }
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("BARQVST-REGISTRET-20221017-093000-2.pdf"),
                         QStringLiteral("BARQVST-REGISTRET-20221017-093000.pdf")}));
  SetPrinterCatalogue(&printers);
}

}  // namespace
}  // namespace brq::test
