#pragma once
// Inside the engine: what every home of the record files shares about a call:
// the position block's contents, the shape of Open's key, which operations
// read, and the Stat bytes. Not for use outside engine/.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace brq::callshape {

// What the position block holds. The rest of the 128 bytes is zero.
struct BlockState {
  std::uint32_t magic;       // which home the handle lives in
  std::uint32_t handleId;
  std::uint32_t generation;  // of the process's handle table; Reset moves it on
  std::int32_t pid;          // a block is only good in the process that opened it
  std::int64_t current;      // record id last read, inserted or updated; 0 none
  std::int64_t currentVer;   // its version when it was read
  std::int64_t physical;     // where Step Next goes on from (record id)
};
static_assert(sizeof(BlockState) <= kPositionBlockSize);
inline constexpr std::uint32_t kLocalMagic = 0x45515242;   // "BRQE": a file on the local disk
inline constexpr std::uint32_t kServerMagic = 0x50515242;  // "BRQP": a file on the record server

inline BlockState ReadBlock(std::span<const std::uint8_t, kPositionBlockSize> block) {
  BlockState s;
  std::memcpy(&s, block.data(), sizeof s);
  return s;
}

inline void WriteBlock(std::span<std::uint8_t, kPositionBlockSize> block, const BlockState& s) {
  std::memcpy(block.data(), &s, sizeof s);
}

// A fresh block for a handle just opened.
inline void NewBlock(std::span<std::uint8_t, kPositionBlockSize> block, std::uint32_t magic, std::uint32_t id,
                     std::uint32_t generation, std::int32_t pid) {
  BlockState s{};
  s.magic = magic;
  s.handleId = id;
  s.generation = generation;
  s.pid = pid;
  std::fill(block.begin(), block.end(), std::uint8_t{0});
  WriteBlock(block, s);
}

// The file path of an Open: up to the first NUL or the key length, trailing
// blanks dropped.
inline std::string_view OpenPathOf(std::span<const std::uint8_t> key) {
  std::string_view text(reinterpret_cast<const char*>(key.data()), key.size());
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

inline bool IsRead(std::uint16_t op) {
  switch (op) {
    case BtrOp::GetEqual:
    case BtrOp::GetGreater:
    case BtrOp::GetGreaterOrEqual:
    case BtrOp::GetLessThan:
    case BtrOp::GetLessOrEqual:
    case BtrOp::GetFirst:
    case BtrOp::GetLast:
    case BtrOp::StepNext: return true;
    default: return false;
  }
}

inline bool IsKnown(std::uint16_t op) {
  switch (op) {
    case BtrOp::Open:
    case BtrOp::Close:
    case BtrOp::Insert:
    case BtrOp::Update:
    case BtrOp::Delete:
    case BtrOp::Stat:
    case BtrOp::BeginTransaction:
    case BtrOp::EndTransaction:
    case BtrOp::AbortTransaction:
    case BtrOp::Unlock:
    case BtrOp::Reset: return true;
    default: return IsRead(op);
  }
}

// Every operation that works along key 0 wants key number 0.
inline bool NeedsKeyZero(std::uint16_t op) {
  return op == BtrOp::Insert || op == BtrOp::Update || op == BtrOp::Delete || (IsRead(op) && op != BtrOp::StepNext);
}

// The eight seeks of the reads, in this order on both homes.
enum Seek : int {
  kSeekEqual,
  kSeekGreater,
  kSeekGreaterOrEqual,
  kSeekLessThan,
  kSeekLessOrEqual,
  kSeekFirst,
  kSeekLast,
  kSeekNext,  // Step Next: by record id
  kSeekCount
};

inline Seek SeekOf(std::uint16_t read) {
  switch (read) {
    case BtrOp::GetEqual: return kSeekEqual;
    case BtrOp::GetGreater: return kSeekGreater;
    case BtrOp::GetGreaterOrEqual: return kSeekGreaterOrEqual;
    case BtrOp::GetLessThan: return kSeekLessThan;
    case BtrOp::GetLessOrEqual: return kSeekLessOrEqual;
    case BtrOp::GetFirst: return kSeekFirst;
    case BtrOp::GetLast: return kSeekLast;
    default: return kSeekNext;
  }
}

// Whether the seek binds the key (Step Next binds the record id instead).
inline bool SeeksByKey(Seek s) { return s != kSeekFirst && s != kSeekLast && s != kSeekNext; }

// Splits a read + 200 into the read and the lock; false for an operation
// that is not known (or a lock on anything but a read).
inline bool Decode(std::uint16_t operation, std::uint16_t& op, bool& lock) {
  op = operation;
  lock = false;
  if (op >= BtrOp::SingleLockNoWait && op < BtrOp::SingleLockNoWait + 100) {
    op = static_cast<std::uint16_t>(op - BtrOp::SingleLockNoWait);
    if (!IsRead(op)) return false;
    lock = true;
  }
  return IsKnown(op);
}

// The record locks a handle holds, the same on both homes: the lock of its
// last locked read and those of the records written in its open
// transaction (see engine.h for when each goes), and those whose release
// the home could not make (they stay locked, so the handle still holds
// them, until a later release makes it). Each change answers the records
// whose lock is no longer needed; the home then gives them back (Release).
class LockBook {
 public:
  bool Holds(std::int64_t rec) const { return single_ == rec || Has(written_, rec) || Has(unreleased_, rec); }
  std::int64_t single() const { return single_; }
  std::vector<std::int64_t> All() const {
    std::vector<std::int64_t> all = written_;
    all.insert(all.end(), unreleased_.begin(), unreleased_.end());
    if (single_ != 0) all.push_back(single_);
    return all;
  }
  // The lock a locked read of another record gives back (0: none).
  std::int64_t GivenBackByMove() const { return single_ != 0 && !Has(written_, single_) ? single_ : 0; }
  // A locked read took `rec` (0: Unlock).
  std::vector<std::int64_t> SetSingle(std::int64_t rec, bool inTransaction) {
    const std::int64_t previous = single_;
    std::erase(unreleased_, rec);
    single_ = rec;
    singleInTransaction_ = rec != 0 && inTransaction;
    return Unused({previous});
  }
  // After a write of `rec`, done or failed: outside a transaction its lock
  // goes; inside one it stays until the transaction ends.
  std::vector<std::int64_t> AfterWrite(std::int64_t rec, bool written, bool inTransaction) {
    if (written && inTransaction && !Has(written_, rec)) written_.push_back(rec);
    if (written && single_ == rec) single_ = 0;
    return Unused({rec});
  }
  // The end of a transaction, however it ended: the locks taken inside it
  // go; one held from before Begin stays.
  std::vector<std::int64_t> EndTransaction() {
    std::vector<std::int64_t> candidates;
    candidates.swap(written_);
    if (singleInTransaction_) {
      candidates.push_back(single_);
      single_ = 0;
    }
    singleInTransaction_ = false;
    return Unused(candidates);
  }
  // The home could not give back the locks of `recs`: they stay held.
  void Unreleased(const std::vector<std::int64_t>& recs) {
    for (std::int64_t rec : recs) {
      if (rec != 0 && !Holds(rec)) unreleased_.push_back(rec);
    }
  }
  // Those, to be given back again (a release that fails again puts them back).
  std::vector<std::int64_t> TakeUnreleased() {
    std::vector<std::int64_t> out;
    out.swap(unreleased_);
    return out;
  }
  // The locks went without the handle (a lost connection).
  void Forget() {
    single_ = 0;
    singleInTransaction_ = false;
    written_.clear();
    unreleased_.clear();
  }

 private:
  static bool Has(const std::vector<std::int64_t>& recs, std::int64_t rec) {
    return std::find(recs.begin(), recs.end(), rec) != recs.end();
  }
  std::vector<std::int64_t> Unused(const std::vector<std::int64_t>& candidates) const {
    std::vector<std::int64_t> out;
    for (std::int64_t rec : candidates) {
      if (rec != 0 && !Holds(rec) && !Has(out, rec)) out.push_back(rec);
    }
    return out;
  }

  std::int64_t single_ = 0;
  bool singleInTransaction_ = false;
  std::vector<std::int64_t> written_;
  std::vector<std::int64_t> unreleased_;
};

// Whether `key` comes after `last` as the keys are ordered: byte by byte, the
// first differing byte deciding; a key that begins with the whole of a
// shorter `last` comes after it.
inline bool KeyAfter(std::span<const std::uint8_t> key, std::span<const std::uint8_t> last) {
  const std::size_t n = std::min(key.size(), last.size());
  const int c = n == 0 ? 0 : std::memcmp(key.data(), last.data(), n);
  return c > 0 || (c == 0 && key.size() > last.size());
}

// The records of a batch (engine.h, EngineReadBatch) as a home finds them,
// in key order after the key asked: Add for each until it answers false.
// They are kept aside, so that a batch that fails midway changes nothing.
class BatchFill {
 public:
  BatchFill(std::size_t recordLength, std::size_t keyLength, std::uint16_t most,
            const std::optional<std::span<const std::uint8_t>>& lastKey)
      : recordLength_(recordLength), keyLength_(keyLength), most_(most), lastKey_(lastKey) {
    records_.reserve(recordLength * most);
  }
  // A record found; false once no more are wanted (a home that finds one
  // record beyond `most` learns that the batch is not at the end). A later
  // record of the key just added (a file with duplicates) is passed over:
  // Get Greater gives the first of each key.
  bool Add(std::int64_t rec, std::int64_t ver, const std::uint8_t* bytes) {
    if (given_ > 0 && std::memcmp(records_.data() + (given_ - 1) * recordLength_, bytes, keyLength_) == 0) return true;
    if (given_ == most_ || pastLast_) {
      more_ = true;
      return false;
    }
    records_.insert(records_.end(), bytes, bytes + recordLength_);
    ++given_;
    lastRec_ = rec;
    lastVer_ = ver;
    pastLast_ = lastKey_ && KeyAfter({bytes, keyLength_}, *lastKey_);
    return !pastLast_;
  }
  std::uint16_t given() const { return given_; }
  // No record follows the last given, as far as the rows found tell.
  bool AtEnd() const { return !more_ && !pastLast_; }
  // Records follow the last given, and the batch did not end at the last
  // key: a walk will want the next batch.
  bool More() const { return more_ && !pastLast_; }
  std::int64_t lastRec() const { return lastRec_; }
  std::int64_t lastVer() const { return lastVer_; }
  const std::vector<std::uint8_t>& records() const { return records_; }

 private:
  std::size_t recordLength_, keyLength_;
  std::uint16_t most_;
  std::optional<std::span<const std::uint8_t>> lastKey_;
  std::vector<std::uint8_t> records_;
  std::uint16_t given_ = 0;
  bool pastLast_ = false;  // the last given comes after the last key: the batch ends with it
  bool more_ = false;      // a record was found beyond the last given
  std::int64_t lastRec_ = 0, lastVer_ = 0;
};
// Gives back the locks of `recs`, and again those whose release failed
// before; the home's DropLocks(Handle&, recs) answers 0 or the status of
// its failure. A release that fails is kept in the book and made again at
// the handle's next release (Unlock, a write, the end of a transaction; Close
// and Reset end the session, and every lock with it). 0, or that status.
template <class Handle>
int Release(Handle& h, std::vector<std::int64_t> recs) {
  for (std::int64_t rec : h.locks.TakeUnreleased()) {
    if (std::find(recs.begin(), recs.end(), rec) == recs.end()) recs.push_back(rec);
  }
  if (recs.empty()) return BtrStatus::Success;
  const int status = DropLocks(h, recs);
  // A lost connection (20) took its locks with it.
  if (status != BtrStatus::Success && status != BtrStatus::ServerGone) h.locks.Unreleased(recs);
  return status;
}

// A locked read took `rec` (0: Unlock). `givenBack`: the lock the home gave
// back together with the read (0: none).
template <class Handle>
int SetSingleLock(Handle& h, std::int64_t rec, std::int64_t givenBack = 0) {
  std::vector<std::int64_t> unused = h.locks.SetSingle(rec, h.inTransaction);
  std::erase(unused, givenBack);
  return Release(h, unused);
}

// The end of a transaction, however it ended: none is open, and the locks
// taken in it go.
template <class Handle>
void EndTransactionLocks(Handle& h) {
  h.inTransaction = false;
  h.transactionLost = 0;
  Release(h, h.locks.EndTransaction());
}

// One call on one handle: what both homes do alike. `Handle` has
// RecordLength(), KeyLength(), readOnly, inTransaction, transactionLost,
// Holds() and `locks`; its home has TryLock(Handle&, rec),
// DropLocks(Handle&, recs), StartTransaction(Handle&) and
// FinishTransaction(Handle&, commit).
template <class Handle>
struct CallOn {
  Handle& h;
  BlockState state;
  std::span<std::uint8_t, kPositionBlockSize> block;
  std::span<std::uint8_t> data;
  std::uint32_t& dataLength;
  std::span<std::uint8_t> key;

  std::size_t RecLen() const { return h.RecordLength(); }
  std::size_t KeyLen() const { return h.KeyLength(); }

  void Commit(std::int64_t current, std::int64_t ver, std::int64_t physical) {
    state.current = current;
    state.currentVer = ver;
    state.physical = physical;
    WriteBlock(block, state);
  }
  int WriteChecks() const {
    if (h.readOnly) return BtrStatus::AccessDenied;
    if (dataLength != RecLen() || dataLength > data.size()) return BtrStatus::DataBufferTooShort;
    if (key.size() < KeyLen()) return BtrStatus::KeyBufferTooShort;
    return BtrStatus::Success;
  }
  // Whether a read fits the buffers it was given.
  int ReadChecks(std::uint16_t read) const {
    if (read != BtrOp::StepNext && key.size() < KeyLen()) return BtrStatus::KeyBufferTooShort;
    if (dataLength > data.size() || dataLength < RecLen()) return BtrStatus::DataBufferTooShort;
    return BtrStatus::Success;
  }
  // Whether a batch fits the buffers; `most`: how many records it may give.
  int BatchChecks(std::uint16_t operation, std::uint16_t count, std::uint16_t& most) const {
    if (operation != BtrOp::GetGreater) return BtrStatus::InvalidOperation;
    if (int st = ReadChecks(operation); st != BtrStatus::Success) return st;
    most = static_cast<std::uint16_t>(
        std::min<std::size_t>(std::max<std::uint16_t>(count, 1), dataLength / RecLen()));
    return BtrStatus::Success;
  }
  // The batch found: its records into the data buffer, the last one's key
  // into the key buffer and the block, as after the last of its reads.
  int FinishBatch(const BatchFill& fill, std::uint16_t& count, bool& atEnd) {
    if (fill.given() == 0) return BtrStatus::EndOfFile;
    std::memcpy(data.data(), fill.records().data(), fill.records().size());
    dataLength = static_cast<std::uint32_t>(fill.records().size());
    std::memcpy(key.data(), fill.records().data() + fill.records().size() - RecLen(), KeyLen());
    count = fill.given();
    atEnd = fill.AtEnd();
    Commit(fill.lastRec(), fill.lastVer(), fill.lastRec());
    return BtrStatus::Success;
  }
  // Before a write of `rec`: the handle must hold its lock or be able to take it.
  int AcquireForWrite(std::int64_t rec) { return h.Holds(rec) ? BtrStatus::Success : TryLock(h, rec); }
  // Update and Delete act on the current record, locked for the write; a
  // refusal answers its status. `record`: the data buffer holds a record.
  int CurrentForWrite(std::int64_t& rec, bool record) {
    if (h.readOnly) return BtrStatus::AccessDenied;
    if (state.current == 0) return BtrStatus::NoCurrentRecord;
    if (record) {
      if (int st = WriteChecks(); st != BtrStatus::Success) return st;
    }
    rec = state.current;
    return AcquireForWrite(rec);
  }
  // After an Update (`kept`) or Delete of `rec` that answered `status`: its
  // lock as the write leaves it (engine.h), and the block on success.
  // `released`: the home gave the lock back together with the write.
  int Wrote(std::int64_t rec, int status, bool kept, bool released = false) {
    const std::vector<std::int64_t> unused = h.locks.AfterWrite(rec, status == BtrStatus::Success, h.inTransaction);
    if (!released) Release(h, unused);
    if (status != BtrStatus::Success) return status;
    if (kept) {
      std::memcpy(key.data(), data.data(), KeyLen());
      Commit(rec, state.currentVer + 1, rec);
    } else {
      Commit(0, 0, rec);
    }
    return BtrStatus::Success;
  }
  // Begin (19), End (20) and Abort (21). The home's StartTransaction begins
  // one (0 or its status); FinishTransaction commits or rolls back the open
  // one and leaves none open, whatever became of it (0 only when it is
  // done). A transaction the home has lost already (transactionLost: it was
  // rolled back when that became known) is not ended again: End answers the
  // failure that undid it, Abort 0.
  int Transaction(std::uint16_t op) {
    if (op == BtrOp::BeginTransaction) {
      if (h.inTransaction) return BtrStatus::TransactionActive;
      if (int st = StartTransaction(h); st != BtrStatus::Success) return st;
      h.inTransaction = true;
      h.transactionLost = 0;
      return BtrStatus::Success;
    }
    if (!h.inTransaction) return BtrStatus::NoTransaction;
    const bool commit = op == BtrOp::EndTransaction;
    int status = BtrStatus::Success;
    if (h.transactionLost != 0) {
      if (commit) status = h.transactionLost;
    } else {
      status = FinishTransaction(h, commit);
    }
    EndTransactionLocks(h);
    // What the block calls current may have been undone.
    if (!commit || status != BtrStatus::Success) Commit(0, 0, state.physical);
    return status;
  }
};

// The 32 Stat bytes (see engine.h).
inline void WriteStat(std::uint8_t* p, std::uint16_t recordLength, std::uint16_t keyLength, bool duplicates,
                      std::uint64_t records, std::uint64_t keys) {
  auto le16 = [](std::uint8_t* q, std::uint32_t v) {
    q[0] = static_cast<std::uint8_t>(v);
    q[1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto le32 = [](std::uint8_t* q, std::uint64_t v) {
    v = std::min<std::uint64_t>(v, 0xFFFFFFFFu);
    for (int i = 0; i < 4; ++i) q[i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  std::memset(p, 0, kStatLength);
  // The file.
  le16(p + 0, recordLength);
  le16(p + 2, kPageSize);
  le16(p + 4, 1);  // one key
  le32(p + 6, records);
  // Key 0: position 1, length, flags (1 = duplicates).
  le16(p + 16, 1);
  le16(p + 18, keyLength);
  le16(p + 20, duplicates ? 1 : 0);
  le32(p + 22, keys);
}

}  // namespace brq::callshape
