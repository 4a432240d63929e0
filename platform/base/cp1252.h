#pragma once
// Windows-1252, the character set of every record, key and text file of the
// system. The table is complete and lossless: the five bytes that have no
// character in Windows-1252 (81 8D 8F 90 9D) map to the C1 controls of the
// same number, so every byte survives a round trip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brq {

// Unicode code point of a Windows-1252 byte.
char32_t Cp1252ToUnicode(unsigned char byte);
// Windows-1252 byte of a code point; false when the character has none.
bool UnicodeToCp1252(char32_t cp, unsigned char& byte);

std::string Cp1252ToUtf8(std::string_view bytes);
// The length (1 to 4) of the well-formed UTF-8 character at the start of
// `utf8`, its code point in `cp`; 0 when there is none there (empty, cut
// short, a stray continuation byte, an overlong form, a surrogate, past
// U+10FFFF).
std::size_t DecodeUtf8(std::string_view utf8, char32_t& cp);
// Fails (returns false) on anything that is not well-formed UTF-8 (overlong
// forms such as C0 AF for "/", surrogates, truncated or stray bytes) and on
// a character outside Windows-1252; `out` then holds what came before it.
bool Utf8ToCp1252(std::string_view utf8, std::string& out);

}  // namespace brq
