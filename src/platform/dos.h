// DOS file services on the host file system.
#pragma once
#include <cstdio>
#include <string>

// The first regular, non-hidden file in `directory` whose name matches
// `pattern` ('*' and '?', case-insensitive), first in byte order of the names.
// Returns false when none matches.
bool dos_find_first(const std::string& pattern, std::string* name, const std::string& directory = ".");
// Splits a path into drive ("C:" or ""), directory (with its trailing
// separator), file name and extension (with its dot).
void dos_split_path(const std::string& path, std::string* drive, std::string* directory, std::string* name,
                    std::string* extension);
// Opens a file; when the exact name is absent, tries a case-insensitive match
// of the name in its directory. Only regular files are opened: a directory,
// a named pipe or a device is refused at once (errno EISDIR or ENXIO), never
// waited for.
FILE* dos_open(const std::string& path, const char* mode);
// The same for the exact name only (no search in another case): for the
// names of the host's command lines.
FILE* dos_open_exact(const std::string& path, const char* mode);
// The length of an open file in bytes, or -1.
long dos_file_length(FILE* file);
