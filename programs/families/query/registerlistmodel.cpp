/*
 * Holds every added line in lines_ but shows the view only the first published_ of them. Publish
 * announces the new tail as one row insertion, and RemoveAll empties both lines_ and published_ in
 * a model reset.
 */
#include "programs/families/query/registerlistmodel.h"

#include <QBrush>

#include "platform/colours.h"

namespace brq {

RegisterListModel::RegisterListModel(QObject* parent) : QAbstractListModel(parent) {}

// A flat list: any valid parent has no children.
int RegisterListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : published_; }

QVariant RegisterListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= published_) return {};
  const Line& line = lines_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return line.text;
    case Qt::BackgroundRole:
      // Separators return no brush, so they take the view's own background.
      if (line.record) return QBrush(VbColour(line.backColour));
      return {};
    case KeyRole:
      return line.key;
    default:
      return {};
  }
}

void RegisterListModel::AddRecordLine(const QString& text, const QString& key, std::uint32_t backColour) {
  lines_.push_back({text, key, backColour, true});
}

void RegisterListModel::AddSeparatorLine() { lines_.push_back({QStringLiteral("----"), QString(), 0, false}); }

void RegisterListModel::Publish() {
  const int total = int(lines_.size());
  if (total == published_) return;
  // With 300 lines held and 256 published, rows 256 to 299 are inserted at once.
  beginInsertRows(QModelIndex(), published_, total - 1);
  published_ = total;
  endInsertRows();
}

bool RegisterListModel::BatchDue(int shown, int pending, qint64 msSince) {
  // With 1000 lines shown, 600 pending is due by count, being at least 256 and at least 500. After
  // 250 ms, 100 pending is due by time, being at least 64 and at least 62.
  if (pending >= kCountBatch && pending >= shown / 2) return true;
  return msSince >= kBatchMs && pending >= kTimeBatch && pending >= shown / 16;
}

void RegisterListModel::RemoveAll() {
  beginResetModel();
  lines_.clear();
  // Frees the storage left by a long listing.
  lines_.shrink_to_fit();
  published_ = 0;
  endResetModel();
}

QString RegisterListModel::TextAt(int row) const {
  return row >= 0 && row < int(lines_.size()) ? lines_[size_t(row)].text : QString();
}

QString RegisterListModel::KeyAt(int row) const {
  return row >= 0 && row < int(lines_.size()) ? lines_[size_t(row)].key : QString();
}

bool RegisterListModel::IsRecordLine(int row) const {
  return row >= 0 && row < int(lines_.size()) && lines_[size_t(row)].record;
}

std::uint32_t RegisterListModel::BackColourAt(int row) const {
  return IsRecordLine(row) ? lines_[size_t(row)].backColour : 0;
}

}  // namespace brq
