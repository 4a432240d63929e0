/*
 * Tests the fixed-column register record: unpacking a text buffer into named fields, packing the
 * fields back, clearing and normalising them, and the helpers that split a four-character register
 * key into table code, entry code and language number. The round-trip tests build buffers holding
 * every byte value through CP1252 and compare bytes, so a byte that is dropped, moved or remapped
 * makes the comparison fail. The table tests check which prefixes name a register table and which
 * system prefixes would collide with one.
 */
#include <gtest/gtest.h>

#include "platform/qcp1252.h"
#include "sub/brq_data.h"

namespace brq {
namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Every byte value, so that a round trip that loses or moves a byte shows.
QString AllBytes(int length, int offset) {
  QByteArray b;
  // Because 7 shares no factor with 256, any 256 consecutive values of i give every byte exactly
  // once; the offset only moves the starting byte, e.g. offset 51 starts at byte 51.
  for (int i = 0; i < length; ++i) b += static_cast<char>((i * 7 + offset) % 256);
  return FromCp1252(b);
}

TEST(RegisterRecord, FieldsSitInTheirColumns) {
  // The layout read here is Kod 1-4, D1 5-11, D2 12-14, D3 15-16, Text 17-36, K1 37, K2 38-39,
  // Signatur 40-43 and Datum 44-51, so the record is 51 characters and the trailing "TAIL" lies
  // past it and lands in no field.
  const QString buffer = U("VK01 1.0000SEK1JSVERIGE             2SEABCD20260101TAIL");
  RegisterRecord r;
  UnpackRegisterRecord(buffer, r);
  EXPECT_EQ(r.Kod.str(), "VK01");
  EXPECT_EQ(r.D1.str(), " 1.0000");
  EXPECT_EQ(r.D2.str(), "SEK");
  EXPECT_EQ(r.D3.str(), "1J");
  EXPECT_EQ(r.Text.str(), "SVERIGE             ");
  EXPECT_EQ(r.K1.str(), "2");
  EXPECT_EQ(r.K2.str(), "SE");
  EXPECT_EQ(r.Signatur.str(), "ABCD");
  EXPECT_EQ(r.Datum.str(), "20260101");
}

TEST(RegisterRecord, PackAndUnpackRoundTripByteForByte) {
  // 51 is exactly one record; 60 and 1024 add bytes past the record that packing must leave as
  // they were.
  for (int length : {51, 60, 1024}) {
    const QString original = AllBytes(length, length);
    RegisterRecord r;
    UnpackRegisterRecord(original, r);
    QString buffer = original;
    // Overwriting the record columns with 'x' means only PackRegisterRecord can bring them back,
    // while the bytes past the record still come from the source buffer.
    buffer.replace(0, kRegisterRecordLength, QString(kRegisterRecordLength, QLatin1Char('x')));
    PackRegisterRecord(r, buffer);
    EXPECT_EQ(ToCp1252(buffer), ToCp1252(original)) << length;
  }
}

TEST(RegisterRecord, FieldsKeepTheirWidths) {
  RegisterRecord r;
  // Text gets 26 letters for a 20-wide field, and Kod and D2 get values shorter than their widths,
  // so the checks below see both truncation and blank padding.
  r.Text = U("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  r.Kod = "BV1";
  r.D2 = "30";
  QString buffer;
  PackRegisterRecord(r, buffer);
  // Packing into an empty buffer is expected to grow it to exactly one record.
  ASSERT_EQ(buffer.size(), kRegisterRecordLength);
  // Index 16 is column 17, where Text starts; only the first 20 letters survive.
  EXPECT_EQ(buffer.mid(16, 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(buffer.left(4), "BV1 ");
  EXPECT_EQ(buffer.mid(11, 3), "30 ");

  RegisterRecord shortOne;
  // A 4-character buffer fills only Kod; every later field is expected to come out as blanks at
  // its own width, e.g. Datum as 8 blanks.
  UnpackRegisterRecord("MVS5", shortOne);
  EXPECT_EQ(shortOne.Kod.str(), "MVS5");
  EXPECT_EQ(shortOne.Datum.str(), "        ");

  // A cleared record equals a default one, whose Text is 20 blanks rather than empty.
  ClearRegisterRecord(r);
  EXPECT_EQ(r, RegisterRecord());
  EXPECT_EQ(r.Text.str(), QString(20, QLatin1Char(' ')));
}

// In the expected values, Text is uppercased, with characters such as ü, € and tab turned into
// blanks; K1 must be a digit or becomes "0"; a Signatur such as "1234", blanks or "ÖÖÖÜ" becomes
// "VENK"; and a date that is blank, "2", "19991231" or "20000100" is replaced by today. K2 is kept
// or becomes "00" depending on the table, and the VK records keep a country code such as "SE".
TEST(NormalizeRegisterRecord, BringsFieldsIntoRange) {
  const QString today = "20261213";
  struct Case {
    const char* kod;
    const char* text;
    const char* k1;
    const char* k2;
    const char* sign;
    const char* datum;
    const char* textAfter;
    const char* k1After;
    const char* k2After;
    const char* signAfter;
    const char* datumAfter;
  } cases[] = {
      {"RK10", "ÅÄÖabcü", "A", "7 ", "abcd", "19991231", "ÅÄÖABC ", "0", "7 ", "abcd", "20261213"},
      {"RK11", "é€\tx", " ", "SE", "1234", "20000101", "É  X", "0", "00", "VENK", "20000101"},
      {"MVS5", "MOMS", "5", "1A", "    ", "        ", "MOMS", "5", "1A", "VENK", "20261213"},
      {"LV12", "A", "9", "  ", "ÖÖÖÖ", "20261201", "A", "9", "00", "ÖÖÖÖ", "20261201"},
      {"LS12", "A", ":", "99", "AAAA", "2", "A", "0", "99", "AAAA", "20261213"},
      {"EK··", "A", "/", "9:", "ÖÖÖÜ", "20000100", "A", "0", "00", "VENK", "20261213"},
      // the currency records keep the country code in K2
      {"VKSE", "sverige", "2", "SE", "ABCD", "20260101", "SVERIGE", "2", "SE", "ABCD", "20260101"},
      {"VK00", "", "0", "  ", "ABCD", "20260101", "", "0", "  ", "ABCD", "20260101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kod);
    RegisterRecord r;
    r.Kod = U(c.kod);
    r.Text = U(c.text);
    r.K1 = U(c.k1);
    r.K2 = U(c.k2);
    r.Signatur = U(c.sign);
    r.Datum = U(c.datum);
    // D1 gets the same value in every case so the last checks prove that normalisation leaves D1
    // and Kod alone.
    r.D1 = "  12.50";
    NormalizeRegisterRecord(r, today);
    // The expected text goes through FitToWidth because the stored field is always padded to 20
    // characters.
    EXPECT_EQ(r.Text.str(), FitToWidth(U(c.textAfter), 20));
    EXPECT_EQ(r.K1.str(), U(c.k1After));
    EXPECT_EQ(r.K2.str(), U(c.k2After));
    EXPECT_EQ(r.Signatur.str(), U(c.signAfter));
    EXPECT_EQ(r.Datum.str(), U(c.datumAfter));
    EXPECT_EQ(r.D1.str(), "  12.50");
    EXPECT_EQ(r.Kod.str(), U(c.kod));
  }
}

TEST(ReadRegisterCode, MissingCodeWarning) {
  // A missing code gives a kind-2 notice that quotes both the entry code and the table key.
  EXPECT_EQ(MissingRegisterCodeNotice("EB0", "3"),
            MessageNotice(2, U("Angiven BARQVIST-kod '3' för 'EB0' finns EJ och MÅSTE registreras!\r\n\r\n"
                               "Skall REGISTRERAS via PROGRAM för VÅRD i BRQ-systemet!")));
  // Each blank in the entry code is shown as one middle dot, so "  " appears as two dots.
  EXPECT_TRUE(MissingRegisterCodeNotice("EB0", " ").text.startsWith(U("Angiven BARQVIST-kod '·' för 'EB0' ")));
  EXPECT_TRUE(MissingRegisterCodeNotice("VK", "  ").text.startsWith(U("Angiven BARQVIST-kod '··' för 'VK' ")));
}

TEST(ReadNextRegisterCode, WalksOneTable) {
  QString code = " ";
  // A key that starts with the prefix yields true and the rest of the key, "BV13" minus "BV1"
  // giving "3"; a key from another table or another prefix yields false and leaves code untouched.
  EXPECT_TRUE(TakeNextRegisterCode("BV13", "BV1", code));
  EXPECT_EQ(code, "3");
  for (const char* next : {"BV20", "EB10"}) {
    code = "9";
    EXPECT_FALSE(TakeNextRegisterCode(next, "BV1", code));
    EXPECT_EQ(code, "9");
  }
  code = "  ";
  EXPECT_TRUE(TakeNextRegisterCode("VKSE", "VK", code));
  EXPECT_EQ(code, "SE");
}

TEST(RegisterTables, KeysSplitIntoTableAndEntryCodes) {
  struct Case {
    const char* kod;
    const char* table;
    const char* entry;
    qint16 language;
  } cases[] = {
      {"VK01", "VK", "01", -1}, {"VK00", "VK", "00", -1}, {"MVS5", "MVS", "5", -1}, {"BV13", "BV", "13", 1},
      {"EB90", "EB", "90", 9},  {"G213", "G2", "13", 1},  {"PTK*", "PTK", "*", -1}, {"PT21", "PT", "21", 2},
      {"BK**", "BK", "**", -1}, {"EK··", "EK", "··", -1}, {"FZMA", "FZM", "A", -1}, {"HLT5", "HLT", "5", -1},
      {"ISTA", "IST", "A", -1}, {"RK  ", "RK", "  ", -1},
  };
  // The table code is two or three characters and the entry code is the rest of the four. Only
  // some tables give a language number, e.g. "BV13" gives 1 and "PT21" gives 2, while "VK01" gives
  // -1. "FZMA" still splits into "FZM" although no such table is found below.
  for (const Case& c : cases) {
    EXPECT_EQ(TableCode(U(c.kod)), U(c.table)) << c.kod;
    EXPECT_EQ(EntryCode(U(c.kod)), U(c.entry)) << c.kod;
    EXPECT_EQ(LanguageCode(U(c.kod)), c.language) << c.kod;
  }
  // RegisterKey pads the joined key to four characters: "BV" plus "1" becomes "BV1 ".
  EXPECT_EQ(RegisterKey("BV", "1"), "BV1 ");
  EXPECT_EQ(RegisterKey("MVS", "0"), "MVS0");
  ASSERT_NE(FindRegisterTable("BK"), nullptr);
  EXPECT_EQ(FindRegisterTable("BK")->titleEntry, "**");
  EXPECT_EQ(FindRegisterTable("VK")->program, "BRQV0100");
  EXPECT_EQ(FindRegisterTable("FZM"), nullptr);
}

TEST(RegisterTables, SystemPrefixesMustNotOverlapARegister) {
  struct Case {
    const char* prefix;
    bool overlaps;
  } cases[] = {
      {"MVS", true}, {"PTK", true}, {"IST", true}, {"VKX", true}, {"BKA", true}, {"PTX", true}, {"G1A", true},
      {"FZM", false}, {"GXW", false}, {"ISX", false}, {"MVT", false}, {"BRQ", false},
  };
  // In these cases a prefix overlaps when it is a three-letter table code such as MVS, or begins
  // with a table code, as VKX does with VK; FZM, ISX and MVT do not.
  for (const Case& c : cases) EXPECT_EQ(OverlapsRegisterTable(c.prefix), c.overlaps) << c.prefix;
}

}  // namespace
}  // namespace brq
