/*
 * Implements CurrencyGrid over a QStandardItemModel that the view owns. The 1-based row and column
 * addresses used by the window are turned into the model's 0-based ones, and each cell's item is
 * created the first time the cell is touched, reads included. Colours cross the interface as
 * packed integers with red in the low byte: VbColour converts them on the way in and Bgr on the
 * way out. Alignments cross as the codes 0, 1 and 2. Clicks come back out as CellClicked with
 * 1-based numbers.
 */
#include "programs/families/currency/currencygrid.h"

#include <QHeaderView>

#include "platform/colours.h"
#include "platform/fonts.h"

namespace brq {

namespace {

// Any code other than 1 or 2, a negative one included, gives left alignment.
Qt::Alignment AlignmentOf(int code) {
  switch (code) {
    case 1:
      return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
      return Qt::AlignCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// Right is tested before horizontal centre. Qt::AlignCenter contains AlignHCenter, so code 2
// survives a round trip; left and justified alignment both read back as 0.
int CodeOf(Qt::Alignment a) {
  if (a & Qt::AlignRight) return 1;
  if (a & Qt::AlignHCenter) return 2;
  return 0;
}

// Red goes in bits 0-7, green in 8-15 and blue in 16-23, and alpha is dropped. For example, red
// 255, green 0 and blue 128 give 0x8000FF.
std::uint32_t Bgr(const QColor& c) {
  return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

}  // namespace

// The model starts with kStartRows rows of kColumns columns, so the window can write cells before
// it sets any row count.
CurrencyGrid::CurrencyGrid(QWidget* parent) : QTableView(parent), model_(kStartRows, kColumns) {
  setObjectName(QStringLiteral("GridBox"));
  setModel(&model_);
  setFont(SystemFont(QStringLiteral("MS Sans Serif"), 8.25, false));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  setTabKeyNavigation(false);
  setWordWrap(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  // No row numbers: the first column is the country code.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Each row is the font's height plus 4 pixels, and no row can be resized by the user.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  // One width unit: an average character of the grid's font.
  unitPixels_ = fontMetrics().averageCharWidth();
  // The view reports 0-based indexes and the signal adds 1 to both. A click on no cell gives an
  // invalid index and emits nothing.
  connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit CellClicked(index.column() + 1, index.row() + 1);
  });
}

int CurrencyGrid::Rows() const { return model_.rowCount(); }

void CurrencyGrid::SetRows(int rows) {
  // A negative count becomes 0. A smaller count drops the items of the rows removed.
  if (rows < 0) rows = 0;
  model_.setRowCount(rows);
}

void CurrencyGrid::SetColumnUnits(int column, double units) {
  // The width is truncated after adding 9.5. For example, 3.1 units at 6 pixels per unit give 18.6
  // + 9.5 = 28.1, so the column is 28 pixels wide.
  setColumnWidth(column - 1, int(units * unitPixels_ + 9.5));
}

void CurrencyGrid::SetHeader(int column, const QString& text, int alignment, std::uint32_t back) {
  model_.setHeaderData(column - 1, Qt::Horizontal, text, Qt::DisplayRole);
  model_.setHeaderData(column - 1, Qt::Horizontal, QVariant::fromValue(AlignmentOf(alignment)),
                       Qt::TextAlignmentRole);
  // A back colour of 0 leaves the header's background untouched, so 0 itself can never be set as a
  // header colour.
  if (back) model_.setHeaderData(column - 1, Qt::Horizontal, VbColour(back), Qt::BackgroundRole);
}

QStandardItem* CurrencyGrid::Item(int row, int column) const {
  // Out-of-range cells give nullptr. Every getter then returns its default (empty text, white,
  // black or code 0), and every setter does nothing.
  if (row < 1 || row > model_.rowCount() || column < 1 || column > kColumns) return nullptr;
  QStandardItem* item = model_.item(row - 1, column - 1);
  if (!item) {
    item = new QStandardItem;
    item->setEditable(false);
    // Items are created on demand even from const getters, so the member model is const_cast.
    // Reading an untouched cell therefore adds an empty, non-editable item to it.
    const_cast<QStandardItemModel&>(model_).setItem(row - 1, column - 1, item);
  }
  return item;
}

QString CurrencyGrid::Text(int row, int column) const {
  const QStandardItem* item = Item(row, column);
  return item ? item->text() : QString();
}

void CurrencyGrid::SetText(int row, int column, const QString& text) {
  if (QStandardItem* item = Item(row, column)) item->setText(text);
}

std::uint32_t CurrencyGrid::BackColour(int row, int column) const {
  const QStandardItem* item = Item(row, column);
  // A cell never coloured has no brush, and it reads as White. Callers comparing against
  // colour::White then treat it like a blanked cell.
  if (!item || item->background().style() == Qt::NoBrush) return colour::White;
  return Bgr(item->background().color());
}

void CurrencyGrid::SetBackColour(int row, int column, std::uint32_t c) {
  if (QStandardItem* item = Item(row, column)) item->setBackground(VbColour(c));
}

std::uint32_t CurrencyGrid::ForeColour(int row, int column) const {
  const QStandardItem* item = Item(row, column);
  if (!item || item->foreground().style() == Qt::NoBrush) return colour::Black;
  return Bgr(item->foreground().color());
}

void CurrencyGrid::SetForeColour(int row, int column, std::uint32_t c) {
  if (QStandardItem* item = Item(row, column)) item->setForeground(VbColour(c));
}

int CurrencyGrid::Alignment(int row, int column) const {
  const QStandardItem* item = Item(row, column);
  return item ? CodeOf(item->textAlignment()) : 0;
}

void CurrencyGrid::SetAlignment(int row, int column, int code) {
  if (QStandardItem* item = Item(row, column)) item->setTextAlignment(AlignmentOf(code));
}

}  // namespace brq
