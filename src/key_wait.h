#ifndef KEY_WAIT_H
#define KEY_WAIT_H

// Holds a report that is on the screen: when standard output is a terminal
// and the process is that terminal's foreground job, waits until one key is
// pressed, without echoing it, and discards it, the whole key even where it
// sends several characters; keys typed before the wait are dropped. Reads
// the keyboard itself, not standard input. Otherwise (output into a pipe or
// a file, a background job, no terminal) it returns at once and leaves the
// terminal alone.
//
// The terminal's settings are left as they were, also when the wait is ended
// by SIGINT, SIGTERM, SIGHUP or SIGQUIT, which then end the process as they
// would have without the wait. On SIGTSTP, SIGTTIN or SIGTTOU it puts the
// settings back and stops; continued in the foreground it waits on,
// continued in the background it returns.
void wait_for_key();

// The three standard streams, by what they are for.
enum class standard_stream { input, output, error };

// Whether the standard stream `which` is a terminal (on Windows: a console),
// so that the rest of the program need not ask the system itself.
bool is_terminal(standard_stream which);

#endif
