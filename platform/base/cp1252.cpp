/*
 * Converts between Windows-1252 bytes and Unicode through one 32-entry table for bytes 0x80..0x9F;
 * every other byte is the code point of the same number. Encoding to UTF-8 goes byte by byte
 * through Cp1252ToUnicode. Decoding goes character by character: DecodeUtf8 checks each sequence,
 * then UnicodeToCp1252 finds its byte.
 */
#include "platform/base/cp1252.h"

namespace brq {
namespace {
// 0x80..0x9F; the undefined bytes keep their C1 control code points.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
  // Bytes outside 0x80..0x9F map to the code point of the same number, e.g. 0xE9 gives U+00E9.
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

bool UnicodeToCp1252(char32_t cp, unsigned char& byte) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    byte = static_cast<unsigned char>(cp);
    return true;
  }
  // Only the table's entries map into 0x80..0x9F, found by a linear scan of all 32.
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == cp) {
      byte = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // Two bytes per input byte is only a first guess: a code point at U+0800 or above takes three,
  // so the string may still grow.
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    char32_t cp = Cp1252ToUnicode(b);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Three bytes always suffice here, because every code point comes from a byte or the table
      // and all are below U+10000.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::size_t DecodeUtf8(std::string_view s, char32_t& cp) {
  if (s.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  std::size_t extra;
  char32_t least;  // the smallest code point that needs this many bytes
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // Each accepted lead byte gives its payload bits and the count of continuation bytes; e.g. C3 A9
  // gives (0x03 << 6) | 0x29 = 0xE9.
  if (c >= 0xC2 && c <= 0xDF) { cp = c & 0x1F; extra = 1; least = 0x80; }
  else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; least = 0x800; }
  else if (c >= 0xF0 && c <= 0xF4) { cp = c & 0x07; extra = 3; least = 0x10000; }
  else return 0;  // a continuation byte, C0/C1 (always overlong) or F5..FF
  // The lead byte and all `extra` continuation bytes must be present, so a cut-short sequence
  // returns 0 before anything past the view is read.
  if (s.size() <= extra) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms ("/" as C0 AF, NUL as E0 80 80), surrogates and anything
  // past U+10FFFF are not UTF-8.
  if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return extra + 1;
}

bool Utf8ToCp1252(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8(s.substr(i), cp);
    unsigned char b;
    // On failure `out` keeps the bytes converted so far, and where the bad character was is not
    // reported.
    if (n == 0 || !UnicodeToCp1252(cp, b)) return false;
    out += static_cast<char>(b);
    i += n;
  }
  return true;
}

}  // namespace brq
