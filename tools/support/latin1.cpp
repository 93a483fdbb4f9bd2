// UTF-8 and Latin-1, with transliteration of what Latin-1 lacks.
#include "latin1.h"

#include <cstdint>

namespace {

// U+0100 to U+017F (Latin Extended-A), each as its Latin-1 spelling.
const char* const extended_a[128] = {
    "A",    "a",    "A",  "a",  "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    "D",    "d",    "E",  "e",  "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    "G",    "g",    "G",  "g",  "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    "I",    "i",    "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    "l",    "L",    "l",  "N",  "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    "\xD6", "\xF6", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    "S",    "s",    "T",  "t",  "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    "\xDC", "\xFC", "U",  "u",  "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};
// U+0410 to U+044F (Russian Cyrillic), transliterated.
const char* const cyrillic[64] = {
    "A", "B", "V", "G", "D", "E",  "Zh", "Z",  "I",  "J",    "K", "L", "M", "N", "O",  "P",
    "R", "S", "T", "U", "F", "Kh", "Ts", "Ch", "Sh", "Shch", "",  "Y", "",  "E", "Yu", "Ya",
    "a", "b", "v", "g", "d", "e",  "zh", "z",  "i",  "j",    "k", "l", "m", "n", "o",  "p",
    "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "",  "y", "",  "e", "yu", "ya",
};
// U+0391 to U+03C9 (Greek), transliterated; final sigma included.
const char* const greek[57] = {
    "A", "V",  "G", "D",  "E",  "Z", "I", "Th", "I", "K", "L", "M", "N", "X", "O", "P", "R",  "",   "S",
    "T", "Y",  "F", "Ch", "Ps", "O", "I", "Y",  "a", "e", "i", "i", "y", "a", "v", "g", "d",  "e",  "z",
    "i", "th", "i", "k",  "l",  "m", "n", "x",  "o", "p", "r", "s", "s", "t", "y", "f", "ch", "ps", "o",
};

// Gives the Latin-1 spelling of a code point from 0x100 up: one byte, several, or an empty string
// when the character is to vanish. Single cases come first, then the tables by range, so a case
// listed in the switch takes precedence over a table entry. The result is never null, and
// put_latin1 appends it unchecked.
const char* special(uint32_t c) {
  switch (c) {
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2212:
      // Dashes become the plain hyphen, which the place search's fold treats as a blank, so a name
      // typed with an en dash matches one spelled with a hyphen or a space.
      return "-";
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2032:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033:
      return "\"";
    case 0x2026:
      return "...";
    case 0x2022:
    case 0x00B7:
      return "\xB7";
    case 0x1E9E:
      return "SS";
    // These four letters lie past 0x17F, where extended_a ends.
    case 0x0218:
      return "S";
    case 0x0219:
      return "s";
    case 0x021A:
      return "T";
    case 0x021B:
      return "t";
    // This letter and its small form lie just outside 0x410 to 0x44F, the range of the Cyrillic
    // table.
    case 0x0401:
      return "E";
    case 0x0451:
      return "e";
    // The accented capitals lie below the Greek table's start at 0x391, and 0x3CC to 0x3CE lie
    // past its end at 0x3C9.
    case 0x0386:
      return "A";
    case 0x0388:
      return "E";
    case 0x0389:
      return "I";
    case 0x038A:
      return "I";
    case 0x038C:
      return "O";
    case 0x038E:
      return "Y";
    case 0x038F:
      return "O";
    case 0x03AC:
      return "a";
    case 0x03AD:
      return "e";
    case 0x03AE:
      return "i";
    case 0x03AF:
      return "i";
    case 0x03CC:
      return "o";
    case 0x03CD:
      return "y";
    case 0x03CE:
      return "o";
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0xFEFF:
      // Zero-width characters and the byte order mark leave nothing behind, so the letters on
      // either side join up.
      return "";
    default:
      break;
  }
  if (c >= 0x100 && c < 0x180) return extended_a[c - 0x100];
  // One letter can grow to four: 0x429 is entry 25, "Shch". Output can therefore hold more
  // characters than the input.
  if (c >= 0x410 && c < 0x450) return cyrillic[c - 0x410];
  if (c >= 0x391 && c < 0x391 + 57) return greek[c - 0x391];
  if (c >= 0x2000 && c <= 0x200A) return " ";
  return "?";
}

void put_latin1(std::string& out, uint32_t c) {
  // The first 256 code points have the same numbers in Latin-1, so the value is the byte.
  if (c < 0x100)
    out += static_cast<char>(c);
  else
    out += special(c);
}

}  // namespace

// Decodes one sequence at a time and falls back byte by byte, so text that is already Latin-1
// mostly comes through unchanged. Latin-1 bytes that happen to form a valid sequence are still
// decoded: 0xC3 0xB6 becomes the single byte 0xF6.
std::string utf8_to_latin1(const std::string& s) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char b = p[i];
    uint32_t c = 0;
    size_t extra = 0;
    bool ok = true;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, extra = 3;
    } else {
      // A continuation byte with no lead before it, or a byte from 0xF8 up.
      ok = false;
    }
    // The last byte of the sequence must lie inside the string; a lone 0xC3 at the end fails here
    // before anything past it is read.
    ok = ok && i + extra < n;
    // Each continuation byte adds six bits: for 0xC3 0xB6, c starts as 3 and becomes 3 * 64 + 0x36
    // = 0xF6.
    for (size_t k = 1; ok && k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (p[i + k] & 0x3F);
    }
    if (!ok) {
      // Not UTF-8: the byte is taken as Latin-1 already.
      out += static_cast<char>(b);
      // Moves on by one byte, not the length the lead announced, so what follows gets its own
      // reading: in 0xE9 't' 0xC3 0xA9 the first byte is copied, and the last two still decode to
      // 0xE9.
      ++i;
      continue;
    }
    put_latin1(out, c);
    i += extra + 1;
  }
  return out;
}

// Bytes from 0x80 up become two: 0xF6 gives 0xC3 0xB6. Transliteration is not undone, so a letter
// replaced on the way in stays in its replaced spelling.
std::string latin1_to_utf8(const std::string& text) {
  std::string out;
  // Must be unsigned: as a signed char, bytes from 0x80 up would be negative and pass the test for
  // ASCII.
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
