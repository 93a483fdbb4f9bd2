// The script player: input from a script file (see the README's script format).
#pragma once
#include <string>

// Reads and checks the whole script. Returns false with a message (naming the
// file and line) on an unknown command or a bad number.
bool script_load(const std::string& path, std::string* error);
bool script_active();
// Called by every mouse status query and keyboard query: runs commands until
// a wait or the end. When the script is used up and input is asked for
// again, the program ends with status 3 ("script ended" on standard error).
void script_poll();
// Called by a blocking key read: runs commands until a key is there; waits pass at once.
void script_until_key();
