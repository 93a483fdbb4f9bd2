// Test support: the programs and files that the tests and benchmarks take
// from the system, at the paths CMake found when configuring
// (tests/CMakeLists.txt: find_program and find_file). scripts/setup installs
// every one. CI has them all, so a missing one is never a skip: a test that
// needs it fails with a message that names the package to install.
//
//   run_program(installed_programs::ogr2ogr, {"-f", "GeoJSON", out, in});
//   import({installed_path(installed_files::west_oakland), "-o", dir});
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "support.h"

struct installed {
  const char* name;     // the program's or file's name
  const char* path;     // where CMake found it; "" when it did not
  const char* package;  // the Debian package that holds it
};

namespace installed_programs {
inline constexpr installed bzip2{"bzip2", QUORVEL_PROGRAM_BZIP2, "bzip2"};
inline constexpr installed desktop_file_validate{"desktop-file-validate",
                                                 QUORVEL_PROGRAM_DESKTOP_FILE_VALIDATE, "desktop-file-utils"};
inline constexpr installed env{"env", QUORVEL_PROGRAM_ENV, "coreutils"};
inline constexpr installed gzip{"gzip", QUORVEL_PROGRAM_GZIP, "gzip"};
inline constexpr installed man{"man", QUORVEL_PROGRAM_MAN, "man-db"};
inline constexpr installed node{"node", QUORVEL_PROGRAM_NODE, "nodejs"};
inline constexpr installed ogr2ogr{"ogr2ogr", QUORVEL_PROGRAM_OGR2OGR, "gdal-bin"};
inline constexpr installed ogrinfo{"ogrinfo", QUORVEL_PROGRAM_OGRINFO, "gdal-bin"};
inline constexpr installed osmium{"osmium", QUORVEL_PROGRAM_OSMIUM, "osmium-tool"};
inline constexpr installed sh{"sh", QUORVEL_PROGRAM_SH, "dash"};
inline constexpr installed timeout{"timeout", QUORVEL_PROGRAM_TIMEOUT, "coreutils"};
inline constexpr installed xdotool{"xdotool", QUORVEL_PROGRAM_XDOTOOL, "xdotool"};
inline constexpr installed xvfb{"Xvfb", QUORVEL_PROGRAM_XVFB, "xvfb"};
inline constexpr installed xwd{"xwd", QUORVEL_PROGRAM_XWD, "x11-apps"};
}  // namespace installed_programs

namespace installed_files {
// Real OpenStreetMap extracts shipped as documentation examples.
inline constexpr installed west_oakland{"West-Oakland.osm.bz2", QUORVEL_FILE_WEST_OAKLAND,
                                        "python-osmnx-doc"};
inline constexpr installed karlsruhe{"karlsruhe.osm.bz2", QUORVEL_FILE_KARLSRUHE, "osmium-tool"};
}  // namespace installed_files

// What is missing, as a message: "" when CMake found `thing`.
std::string installed_missing(const installed& thing);
// The path of `thing`. When CMake did not find it, the running test fails
// (ADD_FAILURE, with installed_missing's message) and the name is returned,
// so that what uses it fails too rather than pass.
std::string installed_path(const installed& thing);
// Whether CMake found every one of `things`; each one it did not fails the
// running test. For a test that must not start without them:
//   if (!installed_all({installed_programs::xvfb, installed_programs::xdotool})) return;
bool installed_all(std::initializer_list<installed> things);
// run_program on an installed program; one CMake did not find fails the
// running test and gives status 127 with the message as its error output.
run_result run_program(const installed& program, const std::vector<std::string>& args,
                       const std::string& directory = ".", const std::vector<std::string>& env = {});
