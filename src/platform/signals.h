#ifndef SIGNALS_H
#define SIGNALS_H

#include <array>
#include <cstddef>

// The signals whose default action ends the process and which a process may
// catch, real-time ones included where the system has them: after any of
// them the program puts back what it changed (the terminal, a temporary
// file) before it ends by that signal.
struct signal_list {
    std::array<int, 96> numbers{};
    std::size_t count = 0;
};
signal_list ending_signals();

// While the temporary file at `path` exists: each ending signal removes it
// and then ends the process as it would have without the file. A signal
// that the caller ignored stays ignored, and one with a handler of its own
// keeps it. A path too long to keep is not guarded.
void remove_on_ending_signal(const char* path);

// Puts back the actions that remove_on_ending_signal() replaced.
void stop_removing_on_signal();

#endif
