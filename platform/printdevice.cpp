#include "platform/printdevice.h"

#include <QFont>
#include <QGlyphRun>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <array>
#include <chrono>
#include <cmath>
#include <malloc.h>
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

// One face of the print (size and weight) as the painter draws it: the font,
// its glyphs and their advances. Every character of an item is one glyph of
// Liberation Mono at the advance the text layout gives it (no kerning, no
// hinting), so an item is drawn as a run of glyphs placed from its start,
// without a text layout or a font look-up per item.
struct PrintFace {
  QFont font;
  QRawFont raw;
  // Glyph and advance of the characters U+0000-U+00FF (glyph 0: not looked up
  // yet or missing); the others are looked up as they come.
  std::array<quint32, 256> latinGlyph{};
  std::array<qreal, 256> latinAdvance{};

  explicit PrintFace(double points, bool bold) {
    font = SystemFont(QStringLiteral("Courier New"), points, bold);
    // One unit of the painter is one twip: the font's em in twips.
    font.setPixelSize(int(std::lround(points * 20.0)));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    raw = QRawFont::fromFont(font);
  }

  // The glyphs of `text` but its blanks and their places from the start of
  // the text; false when a character has no glyph of its own in this face
  // (the text layout then draws the text with its fallback fonts).
  bool Place(const QString& text, QList<quint32>& glyphs, QList<QPointF>& positions) {
    if (!raw.isValid()) return false;
    glyphs.resize(0);
    positions.resize(0);
    qreal x = 0;
    for (const QChar c : text) {
      const char16_t u = c.unicode();
      quint32 glyph = 0;
      qreal advance = 0;
      if (u < 256 && latinGlyph[u] != 0) {
        glyph = latinGlyph[u];
        advance = latinAdvance[u];
      } else {
        if (c.isSurrogate()) return false;
        const QList<quint32> found = raw.glyphIndexesForString(QString(c));
        if (found.size() != 1 || found.front() == 0) return false;
        glyph = found.front();
        advance = raw.advancesForGlyphIndexes(found, QRawFont::SeparateAdvances).front().x();
        if (u < 256) {
          latinGlyph[u] = glyph;
          latinAdvance[u] = advance;
        }
      }
      // A blank leaves its place empty: the page is the same without its
      // glyph, and a page of the register is a third blanks.
      if (u != u' ') {
        glyphs.push_back(glyph);
        positions.push_back(QPointF(x, 0));
      }
      x += advance;
    }
    return true;
  }
};

// Qt's PDF engine (also the one behind a print queue) compresses every page
// it ends through two buffers of 10 MB that it allocates and frees again.
// With the allocator's own thresholds each page got them as fresh memory
// mappings and gave them back, and every page of memory touched was a page
// fault: two thirds of a page's time. Allocations up to 32 MB now come from
// the heap, and up to 128 MB of free heap is kept, so the pages reuse the
// same memory. Once per process, before the first job.
void KeepPageBuffersInTheHeap() {
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    return true;
  }();
  (void)done;
}

class QPrinterPrintDevice : public PrintDevice {
 public:
  QPrinterPrintDevice(const QString& pdfFile, const QString& queueName, const QString& documentName)
      : printer_(QPrinter::HighResolution) {
    KeepPageBuffersInTheHeap();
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
    PrintFace& face = Face(item.size, item.bold);
    const QPointF origin(item.x, item.y + page::Ascent(item.size));
    if (face.Place(item.text, glyphs_, positions_)) {
      if (glyphs_.isEmpty()) return true;
      run_.setRawFont(face.raw);
      run_.setGlyphIndexes(glyphs_);
      run_.setPositions(positions_);
      painter_.drawGlyphRun(origin, run_);
    } else {
      painter_.setFont(face.font);
      painter_.drawText(origin, item.text);
    }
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

  PrintFace& Face(double points, bool bold) {
    const int key = int(std::lround(points * 100.0)) * 2 + (bold ? 1 : 0);
    auto it = faces_.find(key);
    if (it == faces_.end()) it = faces_.emplace(key, std::make_unique<PrintFace>(points, bold)).first;
    return *it->second;
  }

  QPrinter printer_;
  QPainter painter_;
  bool opened_ = false;
  std::map<int, std::unique_ptr<PrintFace>> faces_;
  // Kept from item to item: their room is used again.
  QList<quint32> glyphs_;
  QList<QPointF> positions_;
  QGlyphRun run_;
};

}  // namespace

std::unique_ptr<PrintDevice> MakePdfPrintDevice(const QString& pdfFile, const QString& documentName) {
  return std::make_unique<QPrinterPrintDevice>(pdfFile, QString(), documentName);
}

std::unique_ptr<PrintDevice> MakeQueuePrintDevice(const QString& queueName, const QString& documentName) {
  return std::make_unique<QPrinterPrintDevice>(QString(), queueName, documentName);
}

}  // namespace brq
