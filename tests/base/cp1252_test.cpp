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

TEST(Cp1252, OnlyWellFormedUtf8IsConverted) {
  const struct {
    std::string utf8;
    bool ok;
    std::string cp1252;
  } cases[] = {
      {"AZ az 09", true, "AZ az 09"},
      {"\xC3\x85" "\xC3\x84" "\xC3\x96" "\xE2\x82\xAC", true, "\xC5\xC4\xD6\x80"},  // ÅÄÖ€
      {std::string("\x00", 1), true, std::string("\x00", 1)},
      {"\xC0\xAF", false, ""},              // "/" overlong
      {"\xC0\x80", false, ""},              // NUL overlong
      {"\xC1\xBF", false, ""},
      {"\xE0\x80\x80", false, ""},
      {"\xE0\x80\xAF", false, ""},
      {"\xE0\x83\x85", false, ""},          // Å in three bytes
      {"\xF0\x80\x80\xAF", false, ""},
      {"\xED\xA0\x80", false, ""},          // a surrogate
      {"\xED\xBF\xBF", false, ""},
      {"\xF4\x90\x80\x80", false, ""},      // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", false, ""},
      {"\x80", false, ""},
      {"A\xC3", false, ""},                 // cut short
      {"\xE2\x82", false, ""},
      {"\xC3\x41", false, ""},
      {"\xE4\xB8\xAD", false, ""},          // well-formed, but no Windows-1252 byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    std::string out;
    EXPECT_EQ(brq::Utf8ToCp1252(c.utf8, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.cp1252);
    }
  }
}
