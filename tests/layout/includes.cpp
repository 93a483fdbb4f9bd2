// The layers of the code as its folders show them: every include of src/
// and tools/ runs from a folder to one below it, and no two folders include
// each other. A folder is the first level under src/ or tools/; includes
// inside one folder are its own business. A new folder gets its place in
// the table below.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Top first. Folders on one line stand side by side and include none of
// each other.
const std::vector<std::vector<std::string>> layers = {
    {"tools/serve"},  // answers over HTTP through the query's code
    {"tools/import", "tools/query", "tools/help", "tools/fontconv", "tools/manpage"},
    {"tools/support"},
    {"src/frame"},     // the program's top: main, start-up, title, logo, shutdown
    {"src/ui"},        // menu loop, view commands, Coord, help pages
    {"src/route"},     // the search and the commands on it
    {"src/map"},       // view, transform, drawing, clipping, map text
    {"src/pointer"},   // mouse pointer or keyboard CROSSHAIR
    {"src/network"},   // the network in memory, its files and loaders
    {"src/state"},     // messages, parameter file, screen geometry, the running command
    {"src/platform"},  // graphics, display back ends, mouse, keyboard, DOS services
};

const fs::path root = QUORVEL_SOURCE_DIR;

// src/ui/menu.cpp -> "src/ui"; "" for a file directly under src/ or tools/.
std::string folder_of(const fs::path& file) {
  fs::path relative = fs::relative(file, root);
  auto part = relative.begin();
  std::string top = part->string();
  if (++part == relative.end() || std::next(part) == relative.end()) return "";
  return top + "/" + part->string();
}

std::vector<fs::path> sources() {
  std::vector<fs::path> files;
  for (const char* top : {"src", "tools"})
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(entry.path());
    }
  return files;
}

// Where an include resolves among our files: beside the including file,
// under src/, or (the tools' include paths) the one file of that name under
// tools/. Empty for the standard library, other libraries and generated headers.
fs::path resolve(const fs::path& including, const std::string& name,
                 const std::multimap<std::string, fs::path>& tools_by_name) {
  for (const fs::path& candidate : {including.parent_path() / name, root / "src" / name})
    if (fs::exists(candidate)) return fs::canonical(candidate);
  const std::string file = fs::path(name).filename().string();
  for (auto [it, end] = tools_by_name.equal_range(file); it != end; ++it) {
    const std::string path = it->second.generic_string();
    if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
      return it->second;
  }
  return {};
}

}  // namespace

TEST(Layout, IncludesRunDownwards) {
  std::map<std::string, size_t> rank;
  for (size_t i = 0; i < layers.size(); i++)
    for (const std::string& folder : layers[i]) rank[folder] = i;

  const std::vector<fs::path> files = sources();
  ASSERT_FALSE(files.empty());
  std::multimap<std::string, fs::path> tools_by_name;
  for (const fs::path& f : files)
    if (fs::relative(f, root).begin()->string() == "tools")
      tools_by_name.emplace(f.filename().string(), fs::canonical(f));

  const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::map<std::pair<std::string, std::string>, std::string> arrows;  // folder pair -> first include seen
  for (const fs::path& file : files) {
    const std::string from = folder_of(file);
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include_line)) continue;
      const fs::path target = resolve(file, m[1], tools_by_name);
      if (target.empty()) continue;
      const std::string to = folder_of(target);
      if (to == from || to.empty() || from.empty()) continue;
      arrows.emplace(std::make_pair(from, to),
                     fs::relative(file, root).generic_string() + " includes \"" + m[1].str() + "\"");
    }
  }

  for (const auto& [pair, example] : arrows) {
    const auto& [from, to] = pair;
    if (!rank.count(from) || !rank.count(to)) {
      ADD_FAILURE() << "the folder " << (rank.count(from) ? to : from)
                    << " has no place in the layers of tests/layout/includes.cpp (" << example << ")";
      continue;
    }
    if (rank[to] < rank[from])
      ADD_FAILURE() << "an include runs up from " << from << " to " << to << ": " << example;
    if (rank[to] == rank[from])
      ADD_FAILURE() << from << " and " << to << " stand side by side, yet " << example;
    if (from < to && arrows.count({to, from}))
      ADD_FAILURE() << from << " and " << to << " include each other: " << example << "; "
                    << arrows.at({to, from});
  }
}
