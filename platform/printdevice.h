#pragma once
// The printer of a print job: one page model in twips that every device
// shares, with the calls the print logic makes on the current printer
// (orientation, font name, size, bold, printing from a character column with
// or without a line end, the vertical position, ending a page, ending the
// document). Every call answers whether it succeeded; a failed call changes
// nothing.
//
// Devices: RecordingPrintDevice keeps every item with its exact place, size
// and weight (what tests compare), QPrinterPrintDevice paints the same items
// on a QPrinter (a CUPS queue or a PDF file).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brq {

// The page model. Positions are twips (1440 an inch) from the top left corner
// of the printable area; A4 paper (11906 x 16838 twips portrait) with a margin
// of 240 twips (1/6 inch) all round, so the printable area is 11426 x 16358
// twips portrait (16358 x 11426 landscape).
//
// Courier New is drawn with Liberation Mono, which has the same metrics:
// 2048 units an em, ascent 1705, descent 615, no line gap, every advance 1229.
// A line is (1705 + 615) / 2048 of the size high and a character column
// 1229 / 2048 of it wide, each rounded to whole twips:
//   size (pt)        4     6    10    18
//   line (twips)    91   136   227   408
//   column (twips)  48    72   120   216
//
// What this gives the register listing (10-point body, page limit 15850):
// the five head lines end at 1225 (227 + 227 + 408 + 227 + 136), the interval
// line at 1452, its 4-point spacer at 1543, the column heads at 1770 and the
// spacer under them at 1861, where the first record line of every page
// starts. Record k of a page (from 0) starts at 1861 + 227 k; the page is full
// when that passes 15850, so a page holds 62 record lines without group
// spacers (the last one starts at 15708 and ends at 15935, inside the
// printable 16358). A group spacer costs 91 twips and one counted line. The
// widest line, the record line with its count in columns 92-94, is 11400
// twips wide; the head's 150 six-point "=" from column 5 end at 11280.
namespace page {
inline constexpr int kPaperWidth = 11906;
inline constexpr int kPaperHeight = 16838;
inline constexpr int kMargin = 240;
inline constexpr int kUnitsPerEm = 2048;
inline constexpr int kAscentUnits = 1705;
inline constexpr int kDescentUnits = 615;
inline constexpr int kAdvanceUnits = 1229;
int LineHeight(double points);   // twips
int ColumnWidth(double points);  // twips
int Ascent(double points);       // twips from the top of a line to its baseline
}  // namespace page

// One piece of text as printed.
struct PrintedItem {
  int page = 1;       // from 1
  int x = 0;          // twips from the left of the printable area
  int y = 0;          // twips from the top: the top of the line it stands on
  double size = 10;   // points
  bool bold = false;
  QString text;
  bool operator==(const PrintedItem&) const = default;
};

// The printer calls, for failure injection and for reading a recording.
enum class PrintCall { Orientation, FontName, FontSize, Bold, Text, Position, NewPage, EndDocument };

class PrintDevice {
 public:
  virtual ~PrintDevice() = default;

  bool SetOrientation(int orientation);  // 1 portrait, 2 landscape
  bool SetFontName(const QString& name);
  bool SetFontSize(double points);
  bool SetBold(bool bold);
  // Moves the print position to character column `column` (1 = the left
  // edge) of the current line, in the width of the font in force.
  bool Tab(int column);
  // Prints `text` from the print position; with `lineEnd` the position then
  // goes to the start of the next line, one line of the current font further
  // down. An empty text with a line end is an empty line.
  bool Print(const QString& text, bool lineEnd);
  bool PrintAt(int column, const QString& text, bool lineEnd) { return Tab(column) && Print(text, lineEnd); }
  // The vertical print position in whole twips.
  std::optional<int> PositionY();
  // Ends the page; the position goes to the top of the next one.
  bool NewPage();
  // Ends the document and sends it. A device destroyed with pages begun and
  // not ended ends them itself.
  bool EndDocument();

  int Orientation() const { return orientation_; }
  QString FontName() const { return fontName_; }
  double FontSize() const { return size_; }
  bool Bold() const { return bold_; }
  int Page() const { return page_; }
  bool Ended() const { return ended_; }

 protected:
  // The device's own part of each call; false: the call failed.
  virtual bool Fails(PrintCall call, const QString& text) { return false; }
  virtual bool Emit(const PrintedItem& item) = 0;
  virtual bool EmitNewPage() = 0;
  virtual bool EmitEnd() = 0;

 private:
  int orientation_ = 1;
  QString fontName_ = QStringLiteral("COURIER NEW");
  double size_ = 10;
  bool bold_ = false;
  int page_ = 1;
  int x_ = 0;
  int y_ = 0;
  bool ended_ = false;
};

// Keeps what was printed: every item, page breaks, the end. `failWhen`, when
// set, makes a call fail (page = the page the call is made on).
class RecordingPrintDevice : public PrintDevice {
 public:
  std::deque<PrintedItem> items;  // grows without moving what it holds
  int pagesEnded = 0;          // NewPage calls that succeeded
  bool documentEnded = false;
  std::function<bool(PrintCall call, int page, const QString& text)> failWhen;

  // The pages as text: one string per printed line (items at the same y),
  // each item placed from its x in 10-point columns; empty lines left out.
  QStringList PageLines(int page) const;
  int PageCount() const { return documentEnded || !items.empty() ? pagesEnded + 1 : 0; }

 protected:
  bool Fails(PrintCall call, const QString& text) override;
  bool Emit(const PrintedItem& item) override;
  bool EmitNewPage() override;
  bool EmitEnd() override;
};

// The time all devices of this process have spent in their own output
// (items, page ends, document ends) since it started: what the print
// benchmark takes as the device's share of a job.
std::int64_t PrintOutputNanoseconds();

// Paints on a QPrinter: a PDF file (`pdfFile` set) or the CUPS queue named.
// Nothing is sent before the first item; the first item opens the document
// with the orientation in force.
std::unique_ptr<PrintDevice> MakePdfPrintDevice(const QString& pdfFile, const QString& documentName);
std::unique_ptr<PrintDevice> MakeQueuePrintDevice(const QString& queueName, const QString& documentName);

}  // namespace brq
