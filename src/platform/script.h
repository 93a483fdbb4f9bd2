// The script player: input from a script file (see the README's script format).
//
// One command a line, '#' starts a comment, blank lines are ignored:
//   move X Y                 the mouse moves to framebuffer pixel (X, Y), clamped to the ranges
//   press left|right         a button goes down
//   release left|right       a button goes up
//   click left|right         press, wait 10, release, wait 10
//   key [MOD+]NAME           a key into the keyboard buffer (keyboard_key_by_name); MOD is
//                            shift, rshift, alt or ctrl, held until that key has been read
//   wait N                   the next N polls pass without further commands
//   snap FILE                the framebuffer as an indexed PNG; FILE is relative to the
//                            planner's working directory (the rest of the line, blanks included)
//
// Every mouse status query and keyboard query of the program is one poll.
// Before answering a poll the player runs commands until it reaches a wait or
// the end. When the script is used up and the program asks for input again
// (while no typed key still waits; see script_poll),
// "script ended" goes to standard error and the program ends with status 3.
// A snapshot that cannot be written ends the program with status 4 and a
// message naming the script line and the file.
#pragma once
#include <string>

// Reads and checks the whole script, line by line; while it plays it is read
// again a line at a time, so its length costs no memory. Returns false with a
// message (naming the file and line, quoting at most 80 characters of the
// offending word) on an unknown command, a bad number or a line longer than
// 4096 bytes. Only a regular file is a script (a named pipe is refused).
bool script_load(const std::string& path, std::string* error);
// The same for a script held in memory; `name` stands for the file name in messages.
bool script_load_text(const std::string& name, const std::string& text, std::string* error);
// Forgets the script: no script is active any more.
void script_unload();
bool script_active();
// Who polls: the mouse, a keyboard query, or the shift-flags query.
enum poll_source : int { POLL_MOUSE, POLL_KEYBOARD, POLL_SHIFT_FLAGS };
// Called by every mouse status query and keyboard query: runs commands until
// a wait or the end. When the script is used up and input is asked for
// again, the program ends with status 3 ("script ended" on standard error);
// but while keys still wait in the buffer, and at the shift-flags query
// (which belongs to the key just read), polls are answered, up to 1000 polls
// after the script was used up (so a program that never reads the keys ends too).
void script_poll(poll_source source = POLL_MOUSE);
// Called by a blocking key read: runs commands until a key is there; waits pass at once.
// The script's input goes to the input queue (events.h), as a back end's does.
void script_until_key();
