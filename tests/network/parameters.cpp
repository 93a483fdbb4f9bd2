// The parameter file: its tokens, their count and the conversion of the
// three numbers, read from real files.
#include "state/parameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "network/network.h"
#include "network_writer.h"
#include "support.h"

namespace {

// Checks how a parameter file becomes settings, from the conversion of a single number to whole
// files written to disk. Reading splits the text at blanks and line ends into tokens, of which
// eleven are needed; conversion then turns the sixth to eighth into numbers, and limiting brings
// the time percentage into 0 to 100 and gives the distance the rest. These steps work on shared
// global settings and must run in that order. A fatal error at any step is caught as its message.
TEST(ParameterNumber, ConvertsLikeTheParameterFile) {
  struct row {
    const char* token;
    int16_t value;
  };
  // Blanks in front are skipped and digits are read up to the first other character; without
  // digits the value is 0. The low 16 bits are kept as a signed number: 40000 - 65536 = -25536 and
  // 70000 - 65536 = 4464. The twenty nines give -1 whether the number wraps or is clamped to the
  // largest signed value, since the low 16 bits are all ones in both cases.
  const row rows[] = {
      {"0", 0},           {"100", 100},      {"+7", 7},
      {"-20", -20},       {"-0", 0},         {" \t42", 42},
      {"12abc", 12},      {"abc", 0},        {"", 0},
      {"-", 0},           {"32767", 32767},  {"32768", -32768},
      {"40000", -25536},  {"70000", 4464},   {"65536", 0},
      {"-32768", -32768}, {"-70000", -4464}, {"99999999999999999999", -1},
      {"1e3", 1},
  };
  for (const row& r : rows) EXPECT_EQ(convert_parameter_number(r.token), r.value) << '"' << r.token << '"';
}

// What reading a parameter file gives: the message of the fatal error it
// raised, or the settings and some of its lines.
struct parameter_case {
  const char* name;
  std::string text;
  std::string message;  // "" when the file is accepted
  // Compared only for accepted files, with the values after limiting: a time of 30 would go with a
  // distance of 70.
  int32_t time = 0, distance = 0, distance_factor = 0, coordinate_factor = 0;
  int line = 0;  // a line (1..11) to check, with its expected token
  std::string token;
};

// The arguments are tokens 6 to 11: time percentage, distance factor, coordinate factor, two
// optional file names where a star means none, and a last token. The five names before them are
// fixed.
std::string lines(const std::string& six, const std::string& seven = "100", const std::string& eight = "100",
                  const std::string& nine = "*", const std::string& ten = "*",
                  const std::string& eleven = "end") {
  return "NET.LNK\nNET.NOD\nNET.SPD\nNET.PLC\nNET.TYP\n" + six + "\n" + seven + "\n" + eight + "\n" + nine +
         "\n" + ten + "\n" + eleven + "\n";
}

const std::string not_enough = "Parameter file has not enough parameters";
// 304 characters, to show that a token is not cut to a fixed size. It takes the place of the seven
// characters of NET.LNK in its case.
const std::string long_name = std::string(300, 'n') + ".LNK";

// Only the percentages are limited: time 150 gives 100 and 0, time -30 gives 0 and 100. The
// factors keep whatever the 16-bit conversion yields, even -25536.
const parameter_case parameter_cases[] = {
    {"eleven tokens", lines("50"), "", 50, 50, 100, 100, 11, "end"},
    {"ten tokens", "NET.LNK\nNET.NOD\nNET.SPD\nNET.PLC\nNET.TYP\n50\n100\n100\n*\n*\n", not_enough, 0, 0, 0,
     0, 0, ""},
    {"empty file", "", not_enough, 0, 0, 0, 0, 0, ""},
    {"only blanks", " \n\t\r\n  \n", not_enough, 0, 0, 0, 0, 0, ""},
    {"time above 100", lines("150"), "", 100, 0, 100, 100, 0, ""},
    {"time 0", lines("0"), "", 0, 100, 100, 100, 0, ""},
    {"time without digits", lines("fast"), "", 0, 100, 100, 100, 0, ""},
    {"negative time", lines("-30"), "", 0, 100, 100, 100, 0, ""},
    {"coordinate factor 70000", lines("50", "100", "70000"), "", 50, 50, 100, 4464, 0, ""},
    {"coordinate factor 40000", lines("50", "100", "40000"), "", 50, 50, 100, -25536, 0, ""},
    {"distance factor as given", lines("50", "250"), "", 50, 50, 250, 100, 0, ""},
    {"star lines kept", lines("50", "100", "100", "*", "*none"), "", 50, 50, 100, 100, 10, "*none"},
    {"two tokens on one line shift the rest",
     "NET.LNK NET.NOD\nNET.SPD\nNET.PLC\nNET.TYP\n50\n100\n100\n*\n*\nend\n", "", 50, 50, 100, 100, 2,
     "NET.NOD"},
    {"two tokens on one line count as two",
     "NET.LNK NET.NOD\nNET.SPD\nNET.PLC\nNET.TYP\n50\n100\n100\n*\n*\nend\n", "", 50, 50, 100, 100, 11,
     "end"},
    {"tokens after the eleventh ignored", lines("50") + "twelve\nthirteen\n", "", 50, 50, 100, 100, 11,
     "end"},
    {"CR LF line ends",
     "NET.LNK\r\nNET.NOD\r\nNET.SPD\r\nNET.PLC\r\nNET.TYP\r\n20\r\n100\r\n100\r\n*\r\n*\r\nx\r\n", "", 20, 80,
     100, 100, 11, "x"},
    {"no final line end", "NET.LNK\nNET.NOD\nNET.SPD\nNET.PLC\nNET.TYP\n50\n100\n100\n*\n*\nend", "", 50, 50,
     100, 100, 11, "end"},
    {"long token kept whole", long_name + lines("50").substr(7), "", 50, 50, 100, 100, 1, long_name},
};

TEST(ParameterFile, TokensCountAndSettings) {
  const std::string dir = make_test_dir();
  for (const parameter_case& c : parameter_cases) {
    SCOPED_TRACE(c.name);
    parameter_file_name = dir + "/test.qvl";
    write_file(parameter_file_name, c.text);
    // A file with too few tokens stops in this sequence, so its settings are not compared below.
    const std::string message = fatal_message_of([] {
      read_parameter_file();
      convert_parameter_lines();
      limit_percentages();
    });
    EXPECT_EQ(message, c.message);
    if (!c.message.empty()) continue;
    // Stays 11 when more tokens follow, because those after the eleventh are ignored.
    EXPECT_EQ(parameter_count, 11);
    EXPECT_EQ(time_percentage, c.time);
    EXPECT_EQ(distance_percentage, c.distance);
    EXPECT_EQ(distance_factor, c.distance_factor);
    EXPECT_EQ(coordinate_factor, c.coordinate_factor);
    if (c.line > 0) {
      // Lines count from 1 in the table and from 0 in the array.
      EXPECT_EQ(parameter_lines[c.line - 1], c.token);
    }
  }
}

TEST(ParameterFile, MissingFileOrDirectoryNamesTheFile) {
  const std::string dir = make_test_dir();
  std::filesystem::create_directory(dir + "/folder.qvl");
  // On Linux a directory can be opened for reading and fails only when it is read, yet it must
  // give the same message as an absent file. The name of 13 blanks has to appear untrimmed.
  const std::string names[] = {dir + "/absent.qvl", dir + "/folder.qvl", std::string(13, ' ')};
  for (const std::string& name : names) {
    parameter_file_name = name;
    EXPECT_EQ(fatal_message_of([] { read_parameter_file(); }),
              "Parameter file " + name + " is not in this directory");
  }
}

TEST(ParameterFile, LongNameShownWholeOnStandardError) {
  // The screen shows what fits the 80-character message buffer; the line on
  // standard error names the whole file.
  parameter_file_name = make_test_dir() + "/" + std::string(120, 'p') + ".qvl";
  const std::string message = fatal_message_of([] { read_parameter_file(); });
  EXPECT_EQ(message, "Parameter file " + parameter_file_name + " is not in this directory");
}

}  // namespace
