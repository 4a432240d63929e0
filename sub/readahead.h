#pragma once
// The records that follow in key order, read from the engine in batches
// (BTRBATCH), for a walk that reads each record once: the query's listing
// and the print. On the record server a batch is one round trip instead of
// one a record.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace brq {

// A walk's read ahead on one channel. ReadNextRecordAhead is
// ReadNextRecord(key, channel, kReadGreater, result) in everything its caller
// sees: the paced pass of events before the call (a click on "&AvBryt" is
// seen between any two records), the abort flag, the refusal while another
// request is under way, the call frame, the record buffer, the channel's last
// key, the statuses and their messages. Only the engine call differs: the
// record comes from the batch read before when it follows `key` there, and
// a new batch is read, from `key`, only when there is none. Each record is
// as it stood when its batch was read; a record to be changed must be read
// again with a lock, as the walk does. A record given from a batch is not the
// engine's current record (the last of the batch is). Other calls, on this
// channel or any other, leave the batch alone; a batch half used when the
// walk ends simply goes with it.
class ReadAhead {
 public:
  // The first batch holds kFirstBatch records (a walk that stops early reads
  // little ahead), every later one kBatch, and none more than kBatchBytes.
  static constexpr int kFirstBatch = 100;
  static constexpr int kBatch = 500;
  static constexpr int kBatchBytes = 128 * 1024;

  // With a last key (Windows-1252), no batch reads past the first record
  // whose key comes after it (see EngineReadBatch); a walk that ends there
  // finds that record as Get Greater would have found it.
  void SetLastKey(const std::optional<QByteArray>& last);
  // Forgets the records read ahead.
  void Drop();

  // The record layer's engine call of a Get Greater from `key` on `channel`
  // (its file `file`), in BTRCALL's terms: the status; on 0 the record in
  // `data` (the record length), its key in `key` and the block as the engine
  // left it after the batch.
  std::int16_t Read(qint16 channel, const QString& file, std::array<std::uint8_t, 128>& block, QByteArray& data,
                    std::uint32_t& length, QByteArray& key);

 private:
  std::optional<QByteArray> last_;
  qint16 channel_ = 0;  // 0: no batch
  QString file_;
  QByteArray after_;    // the key the next record of the batch follows
  QByteArray records_;  // the batch, back to back
  int recordLength_ = 0;
  int given_ = 0;       // records in the batch
  int next_ = 0;        // the next to give
  bool atEnd_ = false;  // nothing follows the batch
  int batches_ = 0;
};

void ReadNextRecordAhead(ReadAhead& ahead, const QString& key, qint16 channel, const std::optional<QByteArray>& last,
                         qint16& result);

// The engine's batch entry point the read ahead calls: BTRBATCH. A test may
// put a stand-in of the same form in its place; nullptr puts BTRBATCH back.
using BatchEntryPoint = std::int16_t (*)(std::uint16_t operation, void* positionBlock, void* dataBuffer,
                                         std::uint32_t* dataLength, void* keyBuffer, std::uint8_t keyLength,
                                         const void* lastKey, std::uint8_t lastKeyLength, std::uint16_t* count,
                                         std::uint8_t* atEnd);
void SetBatchEntryPoint(BatchEntryPoint entry);

}  // namespace brq
