// The windows' Windows fonts are drawn with installed Linux fonts of the same
// metrics, and keep the design's size and weight.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QStringList>

#include "platform/fonts.h"

namespace brq::test {
namespace {

TEST(FontsTest, WindowsFontsResolveToTheirMetricCompatibleSubstitutes) {
  const struct {
    const char* family;
    QStringList drawnWith;
  } cases[] = {
      {"MS Sans Serif", {"Liberation Sans"}},
      {"Arial", {"Liberation Sans"}},
      {"Calibri", {"Carlito", "Liberation Sans"}},
      {"Courier New", {"Liberation Mono"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    const QFont f = SystemFont(QLatin1String(c.family), 9.75, true);
    const QFontInfo info(f);
    EXPECT_TRUE(c.drawnWith.contains(info.family())) << info.family().toStdString();
    EXPECT_EQ(f.pointSizeF(), 9.75);
    EXPECT_TRUE(info.bold());
  }
  EXPECT_TRUE(QFontInfo(FieldFont()).fixedPitch());
  EXPECT_FALSE(QFontInfo(LabelFont()).fixedPitch());
}

}  // namespace
}  // namespace brq::test
