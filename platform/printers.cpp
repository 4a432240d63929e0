/*
 * Provides the production printer catalogue, which lists Qt's queues followed by "PDF" and opens
 * either a queue device or a PDF file device, and a catalogue of named fakes whose jobs record
 * into devices the catalogue keeps. ThePrinterCatalogue answers the catalogue a test installed,
 * else the production one; a job opens only after MakeCurrent has succeeded.
 */
#include "platform/printers.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QRegularExpression>

#include "platform/seams.h"

namespace brq {

namespace {

// Anchored: the whole name must be 1 to 40 of A-Z, 0-9 or "-", so "REG-1" passes while "reg", ""
// or a name with "/" is refused before it enters a file name.
bool SafeDocumentName(const QString& name) {
  static const QRegularExpression allowed(QStringLiteral("^[A-Z0-9-]{1,40}$"));
  return allowed.match(name).hasMatch();
}

class SystemPrinterCatalogue : public PrinterCatalogue {
 public:
  std::optional<QStringList> InstalledPrinters() override {
    QStringList names = QPrinterInfo::availablePrinterNames();
    names << PdfPrinterName();
    return names;
  }
  bool MakeCurrent(const QString& deviceName) override {
    // PDF is not among Qt's queues, so it is taken before the queue check.
    if (deviceName == PdfPrinterName()) {
      current_ = deviceName;
      return true;
    }
    // Asked afresh, so a queue gone since it was listed is refused.
    if (!QPrinterInfo::availablePrinterNames().contains(deviceName)) return false;
    current_ = deviceName;
    return true;
  }
  std::unique_ptr<PrintDevice> OpenJob(const QString& documentName) override {
    if (current_.isEmpty() || !SafeDocumentName(documentName)) return nullptr;
    if (current_ != PdfPrinterName()) return MakeQueuePrintDevice(current_, documentName);
    // With no folder set (SetFileFolder never called) no PDF job opens; mkpath also creates
    // missing parent folders.
    if (folder_.isEmpty() || !QDir().mkpath(folder_)) return nullptr;
    const QString stamp = TheClock().Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return MakePdfPrintDevice(PdfJobFile(folder_, documentName, stamp), documentName);
  }
  void SetFileFolder(const QString& realFolder) override { folder_ = realFolder; }

 private:
  QString current_;
  QString folder_;
};

// A job of the named fakes: the model's calls land in a recording the
// catalogue keeps.
class KeptRecording : public PrintDevice {
 public:
  explicit KeptRecording(std::shared_ptr<RecordingPrintDevice> r) : r_(std::move(r)) {}

 protected:
  bool Fails(PrintCall call, const QString& text) override { return r_->failWhen && r_->failWhen(call, Page(), text); }
  bool Emit(const PrintedItem& item) override {
    r_->items.push_back(item);
    return true;
  }
  bool EmitNewPage() override {
    ++r_->pagesEnded;
    return true;
  }
  bool EmitEnd() override {
    r_->documentEnded = true;
    return true;
  }

 private:
  std::shared_ptr<RecordingPrintDevice> r_;
};

SystemPrinterCatalogue systemCatalogue;
PrinterCatalogue* installed = nullptr;

}  // namespace

QString PdfJobFile(const QString& folder, const QString& documentName, const QString& stamp) {
  const QString base = folder + QLatin1Char('/') + documentName + QLatin1Char('-') + stamp;
  QString file = base + QStringLiteral(".pdf");
  // A second job of the same name within one second finds the first file and gets "-2", a third
  // "-3".
  for (int n = 2; QFileInfo::exists(file); ++n) file = base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".pdf");
  return file;
}

std::optional<QStringList> NamedPrinterCatalogue::InstalledPrinters() {
  if (listFails) return std::nullopt;
  return names;
}

bool NamedPrinterCatalogue::MakeCurrent(const QString& deviceName) {
  if (!names.contains(deviceName) || cannotMakeCurrent.contains(deviceName)) return false;
  current = deviceName;
  return true;
}

std::unique_ptr<PrintDevice> NamedPrinterCatalogue::OpenJob(const QString& documentName) {
  if (openFails || current.isEmpty()) return nullptr;
  if (open) {
    jobs.push_back({current, documentName, nullptr});
    return open(current, documentName);
  }
  auto recording = std::make_shared<RecordingPrintDevice>();
  recording->failWhen = failWhen;
  // The catalogue keeps a share of each recording, so Job::device stays valid after the device
  // handed out is destroyed.
  kept_.push_back(recording);
  jobs.push_back({current, documentName, recording.get()});
  return std::make_unique<KeptRecording>(recording);
}

PrinterCatalogue& ThePrinterCatalogue() { return installed ? *installed : systemCatalogue; }

void SetPrinterCatalogue(PrinterCatalogue* catalogue) { installed = catalogue; }

}  // namespace brq
