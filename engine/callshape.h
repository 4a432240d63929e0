#pragma once
// Inside the engine: what every home of the record files shares about a call:
// the position block's contents, the shape of Open's key, which operations
// read, and the Stat bytes. Not for use outside engine/.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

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
