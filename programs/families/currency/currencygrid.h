#pragma once
// The currency grid GridBox: a table view over a model of text cells, one
// row per country, nine columns, addressed as the window's code addresses
// it: rows from 1 (row 0 is the header row), columns from 1 to 9, each cell
// with its text, back and fore colour and alignment code (0 left, 1 right,
// 2 centred). The view is read-only for the user: a click on a cell reports
// the cell; nothing can be typed into it.
#include <QStandardItemModel>
#include <QTableView>
#include <cstdint>

namespace brq {

class CurrencyGrid : public QTableView {
  Q_OBJECT
 public:
  explicit CurrencyGrid(QWidget* parent);

  static constexpr int kColumns = 9;
  static constexpr int kStartRows = 19;

  // The number of rows (data rows; the header row is apart).
  int Rows() const;
  void SetRows(int rows);
  // Column width in the grid's width units (one character of its font).
  void SetColumnUnits(int column, double units);
  void SetHeader(int column, const QString& text, int alignment, std::uint32_t back = 0);

  // Cells of the data rows (row and column from 1). A cell out of range reads
  // empty and white and takes nothing.
  QString Text(int row, int column) const;
  void SetText(int row, int column, const QString& text);
  std::uint32_t BackColour(int row, int column) const;
  void SetBackColour(int row, int column, std::uint32_t colour);
  std::uint32_t ForeColour(int row, int column) const;
  void SetForeColour(int row, int column, std::uint32_t colour);
  int Alignment(int row, int column) const;
  void SetAlignment(int row, int column, int code);

  // The current row and column (the cell the window's code works on).
  int CurrentRow = 0;
  int CurrentColumn = 1;

 signals:
  // A click on a data cell: column and row from 1.
  void CellClicked(int column, int row);

 private:
  QStandardItem* Item(int row, int column) const;
  QStandardItemModel model_;
  double unitPixels_ = 0;
};

}  // namespace brq
