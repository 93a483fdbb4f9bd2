// The tools' one conversion between UTF-8 (command lines, source data, help
// sources) and Latin-1 (the planner's one byte per character).
#pragma once
#include <string>

// UTF-8 to Latin-1. Characters beyond Latin-1 are transliterated where a
// spelling is known (Latin Extended-A, Greek, Russian Cyrillic, dashes and
// quotes: "Łódź" becomes "Lódz"), else '?'. Bytes that are not UTF-8 are
// taken as Latin-1 already. Control characters are kept.
std::string utf8_to_latin1(const std::string& utf8);
// Latin-1 to UTF-8.
std::string latin1_to_utf8(const std::string& latin1);
// True for the control characters of Latin-1 (C0, DEL and C1).
inline bool latin1_is_control(unsigned char c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }
