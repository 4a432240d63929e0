#include "platform/base/pathmap.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
  const char* logical;
  const char* real;  // nullptr: cannot be resolved
};

class PathMapTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathMapTest, MapsUnderTheDriveRoot) {
  const auto& c = GetParam();
  auto got = brq::MapLogicalPath(c.logical, "/drives");
  if (c.real == nullptr) {
    EXPECT_FALSE(got.has_value()) << c.logical << " -> " << got.value_or("");
  } else {
    ASSERT_TRUE(got.has_value()) << c.logical;
    EXPECT_EQ(*got, c.real);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathMapTest,
    ::testing::Values(
        PathCase{"D:\\BRQDAT \\BRQ\\BRQ-DATA.BTR", "/drives/D/BRQDAT/BRQ/BRQ-DATA.BTR"},
        PathCase{"C:\\WINVENK\\SYSTEM\\", "/drives/C/WINVENK/SYSTEM/"},
        PathCase{"c:\\WINVENK\\SYSTEM\\LINKAREA.DAT", "/drives/C/WINVENK/SYSTEM/LINKAREA.DAT"},
        PathCase{"P:\\PROG   \\BRQ\\BRQV0100.EXE", "/drives/P/PROG/BRQ/BRQV0100.EXE"},
        PathCase{"W:\\\xC5R\\X", "/drives/W/\xC3\x85R/X"},
        PathCase{"D:\\BRQ\\..\\SYS\\A.BTR", nullptr},
        PathCase{"D:\\BRQ\\.\\A.BTR", nullptr},
        PathCase{"D:\\BRQ\\\\A.BTR", nullptr},
        PathCase{"D:\\BRQ\\   \\A.BTR", nullptr},
        PathCase{"D:\\BRQ/../A.BTR", nullptr},
        PathCase{"D:\\BR\tQ\\A.BTR", nullptr},
        PathCase{"D:BRQ\\A.BTR", nullptr},
        PathCase{"\\\\server\\share\\A.BTR", nullptr},
        PathCase{"1:\\A.BTR", nullptr},
        PathCase{"", nullptr}));

}  // namespace
