#pragma once
// The lines of the query program's register list: one line per record, in
// key order, with "----" between groups. Each record line keeps the exact key
// of its record (the key the record layer found), so that a deletion works on
// that key and never on the text shown; a separator line has no key and no
// back colour of its own. The model is fed line by line while the register is
// read, so the view shows what has been read so far.
#include <QAbstractListModel>
#include <QString>
#include <cstdint>
#include <vector>

namespace brq {

class RegisterListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // The exact key of a line (empty for a separator).
  static constexpr int KeyRole = Qt::UserRole + 1;

  explicit RegisterListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Lines are added at the end of the list; the view is told of them in
  // batches (Publish), so that a long listing does not lay out and draw the
  // list again for every line. rowCount and data cover the published lines,
  // the ...At accessors every line added.
  // A record line at the end of the list, with its back colour (&HBBGGRR).
  void AddRecordLine(const QString& text, const QString& key, std::uint32_t backColour);
  // The separator line "----" at the end of the list.
  void AddSeparatorLine();
  // All lines removed.
  void RemoveAll();
  // The lines added since the last call are handed to the view.
  void Publish();
  int PendingLines() const { return int(lines_.size()) - published_; }

  // Is a batch due, with `shown` lines published, `pending` added since and
  // `msSince` milliseconds since that publishing? Batches grow with the list,
  // so that a listing is drawn a bounded number of times however fast or slow
  // the machine reads: by count, at least kCountBatch lines and half of what
  // is shown; by time, once kBatchMs have gone by, at least kTimeBatch lines
  // and a sixteenth of what is shown. 30 000 lines make about 12 batches when
  // read quickly and never more than about 70.
  static constexpr int kCountBatch = 256;
  static constexpr int kTimeBatch = 64;
  static constexpr qint64 kBatchMs = 250;
  static bool BatchDue(int shown, int pending, qint64 msSince);

  // The text and key of the line at a position; empty outside the list.
  QString TextAt(int row) const;
  QString KeyAt(int row) const;
  bool IsRecordLine(int row) const;
  // The back colour of a record line; 0 for a separator or outside the list.
  std::uint32_t BackColourAt(int row) const;

 private:
  struct Line {
    QString text;
    QString key;
    std::uint32_t backColour = 0;
    bool record = false;
  };
  std::vector<Line> lines_;
  int published_ = 0;  // lines the view has been told of
};

}  // namespace brq
