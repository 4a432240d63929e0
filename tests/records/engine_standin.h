#pragma once
// A stand-in for the engine entry point the record layer calls: the next call
// of a chosen operation gets a chosen status without reaching the engine;
// every other call goes to the real engine. One stand-in at a time.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/btrcall.h"
#include "sub/records.h"

namespace brq::test {

class EngineStandIn {
 public:
  // Runs before the chosen status is answered, with the call's position block
  // (to do what the engine itself does on such a failure).
  using Before = std::function<void(void* positionBlock)>;

  EngineStandIn() {
    current_ = this;
    SetEngineEntryPoint(&Entry);
  }
  ~EngineStandIn() {
    SetEngineEntryPoint(nullptr);
    current_ = nullptr;
  }
  EngineStandIn(const EngineStandIn&) = delete;
  EngineStandIn& operator=(const EngineStandIn&) = delete;

  // The next call of `operation` (the lock bias does not count) answers `status`.
  void Fail(std::uint16_t operation, std::int16_t status, Before before = {}) {
    answers_.push_back({operation, status, std::move(before)});
  }
  bool AllAnswered() const { return answers_.empty(); }

 private:
  struct Answer {
    std::uint16_t operation;
    std::int16_t status;
    Before before;
  };
  static std::int16_t Entry(std::uint16_t operation, void* positionBlock, void* dataBuffer, std::uint32_t* dataLength,
                            void* keyBuffer, std::uint8_t keyLength, std::int8_t keyNumber) {
    auto& answers = current_->answers_;
    for (auto it = answers.begin(); it != answers.end(); ++it) {
      if (it->operation != operation % 200) continue;
      const Answer answer = std::move(*it);
      answers.erase(it);
      if (answer.before) answer.before(positionBlock);
      return answer.status;
    }
    return BTRCALL(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
  }
  std::vector<Answer> answers_;
  static inline EngineStandIn* current_ = nullptr;
};

}  // namespace brq::test
