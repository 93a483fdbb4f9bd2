// Converts the 8-, 14- and 16-line PSF console fonts into C++ tables indexed
// by Latin-1 code. Run by the build:
//
//   quorvel-fontconv OUTPUT.cpp FONT8.psf.gz FONT14.psf.gz FONT16.psf.gz
//
// The fonts are PSF version 1 files (gzip-compressed or not) with a Unicode
// table. Every Latin-1 code takes the glyph that the Unicode table gives for
// its code point. Codes 1..31 and 127 take the usual PC pictures (smileys,
// arrows, card suits ...) when the font has them; C0 and C1 control codes
// without a picture are blank; a printable code that the font lacks shows '?'.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tool.h"

namespace {

struct psf_font {
  int height = 0;
  int glyph_count = 0;
  std::vector<uint8_t> glyphs;       // glyph_count * height bytes
  std::map<uint32_t, int> glyph_of;  // Unicode code point -> glyph
};

void read_gz(const std::string& path, std::vector<uint8_t>* bytes) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) {
    tool_fail(path + ": cannot open");
  }
  uint8_t buffer[16384];
  for (;;) {
    int n = gzread(file, buffer, sizeof buffer);
    if (n < 0) {
      int code = 0;
      std::string reason = gzerror(file, &code);
      gzclose(file);
      tool_fail(path + ": cannot read (" + reason + ")");
    }
    if (n == 0) break;
    bytes->insert(bytes->end(), buffer, buffer + n);
    if (bytes->size() > (1u << 22)) {
      gzclose(file);
      tool_fail(path + ": larger than any console font");
    }
  }
  gzclose(file);
}

void parse_psf1(const std::string& path, const std::vector<uint8_t>& bytes, psf_font* font) {
  if (bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04) {
    tool_fail(path + ": not a PSF version 1 font");
  }
  const uint8_t mode = bytes[2];
  font->height = bytes[3];
  font->glyph_count = (mode & 0x01) ? 512 : 256;
  if (font->height == 0) {
    tool_fail(path + ": glyph height 0");
  }
  const size_t glyph_bytes = static_cast<size_t>(font->glyph_count) * font->height;
  if (bytes.size() < 4 + glyph_bytes) {
    tool_fail(path + ": truncated glyph table");
  }
  font->glyphs.assign(bytes.begin() + 4, bytes.begin() + 4 + glyph_bytes);
  if (!(mode & 0x02)) {
    tool_fail(path + ": no Unicode table");
  }
  // The Unicode table: per glyph, 16-bit little-endian code points ending
  // with 0xFFFF; after 0xFFFE come sequences, which are of no use here.
  size_t at = 4 + glyph_bytes;
  for (int glyph = 0; glyph < font->glyph_count; glyph++) {
    bool in_sequences = false;
    for (;;) {
      if (at + 2 > bytes.size()) {
        tool_fail(path + ": truncated Unicode table at glyph " + std::to_string(glyph));
      }
      const uint16_t value = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) {
        in_sequences = true;
        continue;
      }
      if (!in_sequences) font->glyph_of.emplace(value, glyph);  // the first glyph listed wins
    }
  }
}

// The pictures that PC screens show for the control codes 0..31 (0 is blank).
const uint32_t control_pictures[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                       0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                       0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                       0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
const uint32_t delete_picture = 0x2302;

// The glyph index for a Latin-1 code, or -1 for a blank cell.
int glyph_for(const psf_font& font, int code) {
  auto find = [&](uint32_t point) {
    auto it = font.glyph_of.find(point);
    return it == font.glyph_of.end() ? -1 : it->second;
  };
  if (code < 32) return code == 0 ? -1 : find(control_pictures[code]);
  if (code == 127) return find(delete_picture);
  if (code < 160 && code > 127) return -1;
  int glyph = find(static_cast<uint32_t>(code));
  if (glyph < 0 && code == 0xA0) glyph = find(0x20);
  if (glyph < 0) glyph = find('?');
  return glyph;
}

void write_table(FILE* out, const char* name, const psf_font& font) {
  std::fprintf(out, "const uint8_t %s[256][%d] = {\n", name, font.height);
  for (int code = 0; code < 256; code++) {
    const int glyph = glyph_for(font, code);
    std::fprintf(out, "    {");
    for (int row = 0; row < font.height; row++) {
      const unsigned bits = glyph < 0 ? 0u : font.glyphs[static_cast<size_t>(glyph) * font.height + row];
      std::fprintf(out, "%s0x%02X", row ? ", " : "", bits);
    }
    std::fprintf(out, "},  // %d\n", code);
  }
  std::fprintf(out, "};\n\n");
}

int convert(int argc, char** argv) {
  const char* usage = "usage: quorvel-fontconv OUTPUT.cpp FONT8 FONT14 FONT16";
  // A usage error points to --help, which answers with the usage line.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n", usage);
    return 0;
  }
  if (argc != 5) tool_usage_error(usage);
  const int heights[3] = {8, 14, 16};
  const char* names[3] = {"gfx_font_8", "gfx_font_14", "gfx_font_16"};
  psf_font fonts[3];
  for (int i = 0; i < 3; i++) {
    std::vector<uint8_t> bytes;
    const std::string path = argv[2 + i];
    read_gz(path, &bytes);
    parse_psf1(path, bytes, &fonts[i]);
    if (fonts[i].height != heights[i])
      tool_fail(path + ": glyphs are " + std::to_string(fonts[i].height) + " lines high, expected " +
                std::to_string(heights[i]));
  }
  const std::string output = argv[1];
  const std::string temporary = output + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out) tool_fail(temporary + ": cannot create");
  std::fprintf(out, "// Generated by quorvel-fontconv from the console fonts; do not edit.\n");
  std::fprintf(out, "#include \"platform/fonts.h\"\n\n");
  for (int i = 0; i < 3; i++) write_table(out, names[i], fonts[i]);
  if (std::fclose(out) != 0 || std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::remove(temporary.c_str());
    tool_fail(output + ": cannot write");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return tool_main("quorvel-fontconv", argc, argv, convert); }
