// The help file the planner reads (hlpidx.dat), made page by page: by
// quorvel-help from a help source, and by the importer, which adds a page
// about the network to the standard pages.
//
// The file (little-endian): the page count (16 bits), one 32-bit offset per
// page counted from the first byte of the text, then the text: every line
// ended by a line feed. Each page is padded with empty lines to 21 lines, so
// that a short page never shows the beginning of the next one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int help_max_lines = 21;
constexpr int help_max_columns = 78;
constexpr int help_max_pages = 32767;
constexpr int help_max_colour_entry = 40;  // entries of a SPEED/COLOR file

// The pages made so far: the offsets of the pages begun and the text.
struct help_pages {
  std::vector<uint32_t> offsets{0};
  std::string body;
  int lines_on_page = 0;  // of the last page begun
};

// Adds a line of Latin-1 text to the last page begun. `length` is the
// line's length in characters, where the caller kept only part of it.
// A line that does not fit, a control character, a "[#" that is no colour
// swatch ("[#NN]", NN from 01 to 40) or a page too long fails the run,
// naming `where` (FILE:LINE).
void help_add_line(help_pages& pages, const std::string& line, size_t length, const std::string& where);
// Ends the last page, padded, and begins the next; an empty page fails the
// run, naming `source`.
void help_next_page(help_pages& pages, const std::string& source);
// Ends the last page, padded; a page begun and left empty starts no page.
void help_end(help_pages& pages, const std::string& source);
// The pages of a help file, the last one padded, ready for more pages;
// a file that is no help file fails the run.
help_pages help_read(const std::string& path);
// Writes the help file beside `path` and renames it into place: an
// existing file is replaced whole or not at all. `synced`: on the disk
// before it takes the name (the help tool's file replaces one in use); a
// file of a directory that is swapped in whole, whose other files are not
// synced either, need not wait for the disk.
void help_write(const std::string& path, const help_pages& pages, bool synced = true);
