#include "platform/printdevice.h"

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <chrono>
#include <cmath>
#include <map>

#include "platform/fonts.h"

namespace brq {

namespace page {
int LineHeight(double points) {
  return int(std::lround(points * 20.0 * (kAscentUnits + kDescentUnits) / kUnitsPerEm));
}
int ColumnWidth(double points) { return int(std::lround(points * 20.0 * kAdvanceUnits / kUnitsPerEm)); }
int Ascent(double points) { return int(std::lround(points * 20.0 * kAscentUnits / kUnitsPerEm)); }
}  // namespace page

// ------------------------------------------------------------ the model

namespace {
std::int64_t outputNanoseconds = 0;

// Adds the time of one device output to the total.
template <typename F>
bool TimedOutput(F&& output) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = output();
  outputNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  return ok;
}
}  // namespace

std::int64_t PrintOutputNanoseconds() { return outputNanoseconds; }

bool PrintDevice::SetOrientation(int orientation) {
  if (ended_ || (orientation != 1 && orientation != 2) || Fails(PrintCall::Orientation, QString())) return false;
  orientation_ = orientation;
  return true;
}

bool PrintDevice::SetFontName(const QString& name) {
  if (ended_ || Fails(PrintCall::FontName, name)) return false;
  fontName_ = name;
  return true;
}

bool PrintDevice::SetFontSize(double points) {
  if (ended_ || points <= 0 || Fails(PrintCall::FontSize, QString())) return false;
  size_ = points;
  return true;
}

bool PrintDevice::SetBold(bool bold) {
  if (ended_ || Fails(PrintCall::Bold, QString())) return false;
  bold_ = bold;
  return true;
}

bool PrintDevice::Tab(int column) {
  if (ended_ || column < 1 || Fails(PrintCall::Text, QString())) return false;
  x_ = (column - 1) * page::ColumnWidth(size_);
  return true;
}

bool PrintDevice::Print(const QString& text, bool lineEnd) {
  if (ended_ || Fails(PrintCall::Text, text)) return false;
  if (!text.isEmpty()) {
    if (!TimedOutput([&] { return Emit(PrintedItem{page_, x_, y_, size_, bold_, text}); })) return false;
    x_ += int(text.size()) * page::ColumnWidth(size_);
  }
  if (lineEnd) {
    x_ = 0;
    y_ += page::LineHeight(size_);
  }
  return true;
}

std::optional<int> PrintDevice::PositionY() {
  if (ended_ || Fails(PrintCall::Position, QString())) return std::nullopt;
  return y_;
}

bool PrintDevice::NewPage() {
  if (ended_ || Fails(PrintCall::NewPage, QString()) || !TimedOutput([&] { return EmitNewPage(); })) return false;
  ++page_;
  x_ = 0;
  y_ = 0;
  return true;
}

bool PrintDevice::EndDocument() {
  if (ended_ || Fails(PrintCall::EndDocument, QString()) || !TimedOutput([&] { return EmitEnd(); })) return false;
  ended_ = true;
  return true;
}

// ------------------------------------------------------------ recording

bool RecordingPrintDevice::Fails(PrintCall call, const QString& text) {
  return failWhen && failWhen(call, Page(), text);
}

bool RecordingPrintDevice::Emit(const PrintedItem& item) {
  items.push_back(item);
  return true;
}

bool RecordingPrintDevice::EmitNewPage() {
  ++pagesEnded;
  return true;
}

bool RecordingPrintDevice::EmitEnd() {
  documentEnded = true;
  return true;
}

QStringList RecordingPrintDevice::PageLines(int page) const {
  std::map<int, QString> rows;
  const int column = page::ColumnWidth(10);
  for (const PrintedItem& item : items) {
    if (item.page != page) continue;
    QString& row = rows[item.y];
    const int from = int(std::lround(double(item.x) / column));
    if (row.size() < from) row += QString(from - row.size(), QLatin1Char(' '));
    row = row.left(from) + item.text + row.mid(from + item.text.size());
  }
  QStringList lines;
  for (auto& [y, row] : rows) {
    while (row.endsWith(QLatin1Char(' '))) row.chop(1);
    if (!row.isEmpty()) lines << row;
  }
  return lines;
}

// ------------------------------------------------------------ QPrinter

namespace {

class QPrinterPrintDevice : public PrintDevice {
 public:
  QPrinterPrintDevice(const QString& pdfFile, const QString& queueName, const QString& documentName)
      : printer_(QPrinter::HighResolution) {
    if (!pdfFile.isEmpty()) {
      printer_.setOutputFormat(QPrinter::PdfFormat);
      printer_.setOutputFileName(pdfFile);
    } else {
      printer_.setOutputFormat(QPrinter::NativeFormat);
      printer_.setPrinterName(queueName);
    }
    printer_.setDocName(documentName);
    printer_.setCreator(documentName);
    printer_.setFullPage(false);
  }
  ~QPrinterPrintDevice() override {
    if (painter_.isActive()) painter_.end();
  }

 protected:
  bool Emit(const PrintedItem& item) override {
    if (!Open()) return false;
    QFont font = SystemFont(QStringLiteral("Courier New"), item.size, item.bold);
    // One unit of the painter is one twip: the font's em in twips.
    font.setPixelSize(int(std::lround(item.size * 20.0)));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    painter_.setFont(font);
    painter_.drawText(QPointF(item.x, item.y + page::Ascent(item.size)), item.text);
    return true;
  }
  bool EmitNewPage() override {
    if (!Open() || !printer_.newPage()) return false;
    Scale();
    return true;
  }
  bool EmitEnd() override {
    if (!painter_.isActive() && !Open()) return false;
    return painter_.end();
  }

 private:
  bool Open() {
    if (painter_.isActive()) return true;
    if (opened_) return false;  // a document is begun once
    opened_ = true;
    const QPageLayout layout(QPageSize(QPageSize::A4),
                             Orientation() == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(page::kMargin / 20.0, page::kMargin / 20.0, page::kMargin / 20.0,
                                       page::kMargin / 20.0),
                             QPageLayout::Point);
    printer_.setPageLayout(layout);
    if (!painter_.begin(&printer_)) return false;
    Scale();
    painter_.setPen(Qt::black);
    return true;
  }
  void Scale() {
    const double scale = printer_.resolution() / 1440.0;
    painter_.resetTransform();
    painter_.scale(scale, scale);
  }

  QPrinter printer_;
  QPainter painter_;
  bool opened_ = false;
};

}  // namespace

std::unique_ptr<PrintDevice> MakePdfPrintDevice(const QString& pdfFile, const QString& documentName) {
  return std::make_unique<QPrinterPrintDevice>(pdfFile, QString(), documentName);
}

std::unique_ptr<PrintDevice> MakeQueuePrintDevice(const QString& queueName, const QString& documentName) {
  return std::make_unique<QPrinterPrintDevice>(QString(), queueName, documentName);
}

}  // namespace brq
