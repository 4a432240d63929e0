#pragma once
// The printers installed on the workstation, behind one seam: their device
// names in a stable order, making one of them the printer of the next job,
// and opening a job on it. Production lists the CUPS queues Qt knows, in
// Qt's order, and after them the printer "PDF", which writes each job to a
// PDF file in a folder the program names. Tests install a catalogue of named
// fakes. A printer's name is only ever compared with other names and handed
// back to the print system as the queue to use: it never becomes part of a
// command or a path.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/printdevice.h"

namespace brq {

class PrinterCatalogue {
 public:
  virtual ~PrinterCatalogue() = default;
  // The device names, in the platform's order; nothing when they cannot be listed.
  virtual std::optional<QStringList> InstalledPrinters() = 0;
  // Makes the printer of that device name (as listed) the current printer:
  // false when it is not there any more.
  virtual bool MakeCurrent(const QString& deviceName) = 0;
  // Opens a job on the current printer; nullptr when it cannot be opened.
  // `documentName` names the job (and the file of a file printer); it holds
  // only A-Z, 0-9 and "-".
  virtual std::unique_ptr<PrintDevice> OpenJob(const QString& documentName) = 0;
  // The folder (a real path) where a file printer puts its files.
  virtual void SetFileFolder(const QString& realFolder) {}
};

// The device name of the PDF printer of production.
inline const QString& PdfPrinterName() {
  static const QString name = QStringLiteral("PDF");
  return name;
}

// The file a PDF job of `documentName` is written to in `folder` at `stamp`
// (yyyyMMdd-HHmmss): <folder>/<documentName>-<stamp>.pdf, with -2, -3 ...
// before ".pdf" when that file is there already.
QString PdfJobFile(const QString& folder, const QString& documentName, const QString& stamp);

// Named fakes: the listed names, every job a RecordingPrintDevice kept in
// `jobs` (still owned by the catalogue, so a test reads it after the job).
class NamedPrinterCatalogue : public PrinterCatalogue {
 public:
  explicit NamedPrinterCatalogue(QStringList names = {}) : names(std::move(names)) {}
  std::optional<QStringList> InstalledPrinters() override;
  bool MakeCurrent(const QString& deviceName) override;
  std::unique_ptr<PrintDevice> OpenJob(const QString& documentName) override;

  QStringList names;
  bool listFails = false;           // InstalledPrinters answers nothing
  QStringList cannotMakeCurrent;    // these names refuse MakeCurrent
  bool openFails = false;           // OpenJob answers nullptr
  // Opens the device of a job instead of a recording (e.g. a PDF device).
  std::function<std::unique_ptr<PrintDevice>(const QString& printer, const QString& documentName)> open;
  // Set on every recording device before it is handed out.
  std::function<bool(PrintCall, int page, const QString& text)> failWhen;

  QString current;                  // the device name made current last
  struct Job {
    QString printer;
    QString documentName;
    RecordingPrintDevice* device = nullptr;  // nullptr when `open` made the device
  };
  std::vector<Job> jobs;

 private:
  // The recordings outlive the jobs that used them.
  std::vector<std::shared_ptr<RecordingPrintDevice>> kept_;
};

// The catalogue in use; production unless a test has set its own
// (nullptr restores production).
PrinterCatalogue& ThePrinterCatalogue();
void SetPrinterCatalogue(PrinterCatalogue* catalogue);

}  // namespace brq
