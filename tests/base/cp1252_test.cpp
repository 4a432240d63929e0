#include <gtest/gtest.h>

#include "platform/base/cp1252.h"
#include "platform/qcp1252.h"

TEST(Cp1252, EveryByteRoundTrips) {
  QByteArray all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  bool ok = false;
  EXPECT_EQ(brq::ToCp1252(brq::FromCp1252(all), &ok), all);
  EXPECT_TRUE(ok);
  std::string back;
  ASSERT_TRUE(brq::Utf8ToCp1252(brq::Cp1252ToUtf8(all.toStdString()), back));
  EXPECT_EQ(QByteArray::fromStdString(back), all);
}

TEST(Cp1252, UpperCaseKeepsWidth) {
  EXPECT_EQ(brq::Cp1252Upper(QString::fromUtf8("åäöéß·x")), QString::fromUtf8("ÅÄÖÉß·X"));
  EXPECT_EQ(brq::FromCp1252("\xB7"), QString(QChar(0xB7)));
  EXPECT_EQ(brq::FromCp1252("\x80"), QString(QChar(0x20AC)));
  bool ok = true;
  EXPECT_EQ(brq::ToCp1252(QString::fromUtf8("a\u4e2d"), &ok), QByteArray("a?"));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(brq::IsCp1252(QChar(0x4e2d)));
}
