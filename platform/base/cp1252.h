#pragma once
// Windows-1252, the character set of every record, key and text file of the
// system. The table is complete and lossless: the five bytes that have no
// character in Windows-1252 (81 8D 8F 90 9D) map to the C1 controls of the
// same number, so every byte survives a round trip.
#include <cstdint>
#include <string>
#include <string_view>

namespace brq {

// Unicode code point of a Windows-1252 byte.
char32_t Cp1252ToUnicode(unsigned char byte);
// Windows-1252 byte of a code point; false when the character has none.
bool UnicodeToCp1252(char32_t cp, unsigned char& byte);

std::string Cp1252ToUtf8(std::string_view bytes);
// Fails (returns false) on invalid UTF-8 or a character outside Windows-1252.
bool Utf8ToCp1252(std::string_view utf8, std::string& out);

}  // namespace brq
