#pragma once
// The two homes of the record files a test may run on: the local files and
// the record server. Tests on both homes are value-parameterised on `Home`
// (TEST_P on a fixture of TestWithParam<Home>, instantiated with
// BRQ_ON_BOTH_HOMES).
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace brq::test {

enum class Home { Local, Server };

inline void PrintTo(Home home, std::ostream* os) { *os << (home == Home::Server ? "Server" : "Local"); }

// The home of the running test: its parameter, or the local files.
inline Home HomeOfThisTest() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const char* param = info ? info->value_param() : nullptr;
  return param && std::string_view(param) == "Server" ? Home::Server : Home::Local;
}

using OnBothHomes = ::testing::TestWithParam<Home>;

#define BRQ_ON_BOTH_HOMES(Suite)                                                                          \
  INSTANTIATE_TEST_SUITE_P(Homes, Suite, ::testing::Values(::brq::test::Home::Local, ::brq::test::Home::Server), \
                           [](const auto& info) { return info.param == ::brq::test::Home::Server ? "Server" : "Local"; })

}  // namespace brq::test
