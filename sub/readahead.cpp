// A walk's read ahead (readahead.h): the batch read from the engine and the
// records given from it one record call at a time.
#include "sub/readahead.h"

#include <algorithm>
#include <cstring>

#include "engine/btrcall.h"
#include "engine/engine.h"

namespace brq {

namespace {

BatchEntryPoint Batch = &BTRBATCH;

}  // namespace

void SetBatchEntryPoint(BatchEntryPoint entry) { Batch = entry ? entry : &BTRBATCH; }

void ReadAhead::SetLastKey(const std::optional<QByteArray>& last) {
  if (last != last_) Drop();
  last_ = last;
}

void ReadAhead::Drop() {
  channel_ = 0;
  file_.clear();
  after_.clear();
  given_ = next_ = 0;
  atEnd_ = false;
}

std::int16_t ReadAhead::Read(qint16 channel, const QString& file, std::array<std::uint8_t, 128>& block,
                             QByteArray& data, std::uint32_t& length, QByteArray& key) {
  const int recordLength = static_cast<int>(data.size());
  const int keyLength = static_cast<int>(key.size());
  // Only the record after the one given last comes from the batch.
  if (channel != channel_ || file != file_ || key != after_ || recordLength != recordLength_) Drop();
  if (channel_ != 0 && next_ == given_) {
    if (atEnd_) return BtrStatus::EndOfFile;
    Drop();
  }
  if (channel_ == 0) {
    const int wanted =
        std::max(1, std::min(batches_ == 0 ? kFirstBatch : kBatch, kBatchBytes / std::max(recordLength, 1)));
    records_.resize(static_cast<qsizetype>(wanted) * recordLength);
    QByteArray from = key;
    // A key never reaches past its own length, so the last key compares the
    // same cut to it (and BTRBATCH takes at most 255 bytes).
    const QByteArray last = last_ ? last_->left(keyLength) : QByteArray();
    std::uint32_t room = static_cast<std::uint32_t>(records_.size());
    std::uint16_t count = static_cast<std::uint16_t>(wanted);
    std::uint8_t atEnd = 0;
    const std::int16_t status =
        Batch(BtrOp::GetGreater, block.data(), records_.data(), &room, from.data(),
              static_cast<std::uint8_t>(keyLength), last_ ? last.constData() : nullptr,
              static_cast<std::uint8_t>(last.size()), &count, &atEnd);
    if (status != BtrStatus::Success) return status;
    if (count == 0) return BtrStatus::IoError;  // a batch of nothing is not a record
    ++batches_;
    channel_ = channel;
    file_ = file;
    recordLength_ = recordLength;
    given_ = std::min<int>(count, wanted);
    next_ = 0;
    atEnd_ = atEnd != 0;
  }
  const char* record = records_.constData() + static_cast<qsizetype>(next_) * recordLength;
  ++next_;
  std::memcpy(data.data(), record, static_cast<std::size_t>(recordLength));
  std::memcpy(key.data(), record, static_cast<std::size_t>(keyLength));
  length = static_cast<std::uint32_t>(recordLength);
  after_ = key;
  return BtrStatus::Success;
}

}  // namespace brq
