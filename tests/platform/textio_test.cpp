#include <gtest/gtest.h>

#include "platform/textio.h"

namespace brq {
namespace {

TEST(TextIo, Placeholder) { SUCCEED(); }

}  // namespace
}  // namespace brq
