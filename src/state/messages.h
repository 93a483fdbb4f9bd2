// Messages and fatal errors: the buffer every message is formatted into and
// the one way the program stops on a failure.
#pragma once
#include <cstdio>

// Every message is formatted into this buffer before it is shown.
extern char message_buffer[80];

// Tools that use the loaders without a screen set this: fatal_error then
// hands the whole message to it instead of showing it. The sink ends the run
// (it throws or exits); if it returns, the program ends with status 1.
extern void (*fatal_error_sink)(const char* message);

// What fatal_error does before it clears the screen for its message: the
// pointer layer points it at its pointer_hide when it starts (pointer_init);
// nullptr does nothing.
extern void (*fatal_error_hide_pointer)();

// Where the lines the planner writes to standard output during a run go
// (the search's "tabel bottom"); tools whose standard output carries their
// answer point it at standard error.
extern FILE* console_output;

// Shows message_buffer, waits for a key and ends the program with status 1.
[[noreturn]] void fatal_error();
// snprintf into message_buffer, then fatal_error.
[[noreturn]] void fatal_errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
