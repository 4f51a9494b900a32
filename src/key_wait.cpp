#include "key_wait.h"

#ifdef _WIN32

#include <conio.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

bool is_terminal(standard_stream which)
{
    DWORD name = STD_INPUT_HANDLE;
    if (which == standard_stream::output) {
        name = STD_OUTPUT_HANDLE;
    } else if (which == standard_stream::error) {
        name = STD_ERROR_HANDLE;
    }
    const HANDLE handle = GetStdHandle(name);
    DWORD mode = 0;
    // Only a console has a console mode; NUL, a file or a pipe has none.
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           GetConsoleMode(handle, &mode) != 0;
}

void wait_for_key()
{
    // Only a report on the console is worth holding.
    if (_isatty(_fileno(stdout)) == 0) {
        return;
    }
    // Function and arrow keys arrive as two codes, the first 0 or 0xE0.
    const int first = _getch();
    if (first == 0 || first == 0xE0) {
        _getch();
    }
}

#else

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The signals that the wait catches: those after which the terminal is put
// back before the process ends, then those of job control, after which it
// is put back before the process stops, and set up again for the wait when
// the process is continued in the foreground.
constexpr std::array<int, 7> handled_signals{SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                             SIGTSTP, SIGTTIN, SIGTTOU};

bool is_stopping(int signal_number)
{
    return signal_number == SIGTSTP || signal_number == SIGTTIN || signal_number == SIGTTOU;
}

// How long the rest of a key that sends several bytes may take to arrive.
constexpr long rest_of_key_ns = 100'000'000;

volatile std::sig_atomic_t caught_signal = 0;

extern "C" void note_signal(int signal_number)
{
    caught_signal = signal_number;
}

// The terminal during the wait. The handled signals are blocked but while
// the wait sleeps in ppoll(), so that none can slip in between a check of
// caught_signal and the sleep.
struct waiting_terminal {
    int fd = -1;
    termios saved{};
    termios raw{};
    sigset_t sleeping_mask{};    // the caller's mask, without the handled signals
    bool in_background = false;  // continued in the background: hands off
};

// Puts the terminal back, stops the process with `signal_number` as it
// would have stopped without the wait, and once continued sets the terminal
// up again if the process is in the foreground. Returns false when the wait
// is to end: the process was continued in the background.
bool stop_and_continue(waiting_terminal& terminal, int signal_number)
{
    tcsetattr(terminal.fd, TCSANOW, &terminal.saved);

    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    struct sigaction ours {};
    sigaction(signal_number, &default_action, &ours);
    sigset_t just_this{};
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    raise(signal_number);  // pending while blocked; it stops the process
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    // Here the process has been continued.
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
    sigaction(signal_number, &ours, nullptr);

    if (tcgetpgrp(terminal.fd) != getpgrp()) {
        terminal.in_background = true;
        return false;
    }
    // TCSAFLUSH drops what was typed to the shell while the process was
    // stopped.
    return tcsetattr(terminal.fd, TCSAFLUSH, &terminal.raw) == 0;
}

enum class wakening { input, timed_out, end };

// Sleeps until the terminal has input, or for at most `timeout_ns` when it
// is not negative, dealing with job control on the way.
wakening sleep_until_input(waiting_terminal& terminal, long timeout_ns)
{
    for (;;) {
        const int signal_number = caught_signal;
        if (signal_number != 0) {
            if (!is_stopping(signal_number)) {
                return wakening::end;
            }
            caught_signal = 0;
            if (!stop_and_continue(terminal, signal_number)) {
                return wakening::end;
            }
        }
        pollfd input{terminal.fd, POLLIN, 0};
        const timespec timeout{0, timeout_ns};
        const int ready =
            ppoll(&input, 1, timeout_ns < 0 ? nullptr : &timeout, &terminal.sleeping_mask);
        if (ready > 0) {
            return wakening::input;
        }
        if (ready == 0) {
            return wakening::timed_out;
        }
        if (errno != EINTR) {
            return wakening::end;
        }
    }
}

// Reads one key: its first byte and, for a key that sends several (an
// escape sequence or a multibyte character), whatever follows it closely.
// The terminal is set to return what it has without blocking; nothing to
// read after poll() said there was means that the terminal hung up.
void read_one_key(waiting_terminal& terminal)
{
    unsigned char first = 0;
    if (sleep_until_input(terminal, -1) != wakening::input || read(terminal.fd, &first, 1) != 1) {
        return;
    }
    constexpr unsigned char escape = 0x1b;
    constexpr unsigned char multibyte_lead = 0xc0;
    if (first != escape && first < multibyte_lead) {
        return;
    }
    std::array<unsigned char, 32> rest{};
    while (sleep_until_input(terminal, rest_of_key_ns) == wakening::input &&
           read(terminal.fd, rest.data(), rest.size()) > 0) {
    }
}

}  // namespace

bool is_terminal(standard_stream which)
{
    constexpr std::array<int, 3> descriptors{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    return isatty(descriptors[static_cast<std::size_t>(which)]) == 1;
}

void wait_for_key()
{
    // Only a report on the screen is worth holding, and only the terminal's
    // foreground job may take its keys: otherwise the terminal is left alone.
    if (isatty(STDOUT_FILENO) == 0) {
        return;
    }
    waiting_terminal terminal;
    terminal.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal.fd < 0) {
        return;
    }
    if (isatty(terminal.fd) == 0 || tcgetpgrp(terminal.fd) != getpgrp() ||
        tcgetattr(terminal.fd, &terminal.saved) != 0) {
        close(terminal.fd);
        return;
    }

    sigset_t handled{};
    sigemptyset(&handled);
    for (const int signal_number : handled_signals) {
        sigaddset(&handled, signal_number);
    }
    sigset_t callers_mask{};
    sigprocmask(SIG_BLOCK, &handled, &callers_mask);
    terminal.sleeping_mask = callers_mask;
    for (const int signal_number : handled_signals) {
        sigdelset(&terminal.sleeping_mask, signal_number);
    }
    struct sigaction catcher {};
    catcher.sa_handler = note_signal;
    sigemptyset(&catcher.sa_mask);
    std::array<struct sigaction, handled_signals.size()> previous{};
    for (std::size_t i = 0; i < handled_signals.size(); ++i) {
        sigaction(handled_signals[i], &catcher, &previous[i]);
    }

    terminal.raw = terminal.saved;
    terminal.raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    terminal.raw.c_cc[VMIN] = 0;
    terminal.raw.c_cc[VTIME] = 0;
    // TCSAFLUSH drops keys typed before the wait, and on the way back
    // whatever is left of the key.
    if (tcsetattr(terminal.fd, TCSAFLUSH, &terminal.raw) == 0) {
        read_one_key(terminal);
    }
    if (!terminal.in_background) {
        tcsetattr(terminal.fd, TCSAFLUSH, &terminal.saved);
    }
    close(terminal.fd);

    // An ending signal is raised again (a stopping one was dealt with where
    // it was caught, so none is left here), and a signal that came after the
    // last check is left pending, to take effect as they would have without
    // the wait once the caller's mask is back.
    for (std::size_t i = 0; i < handled_signals.size(); ++i) {
        sigaction(handled_signals[i], &previous[i], nullptr);
    }
    if (caught_signal != 0) {
        raise(caught_signal);
    }
    sigprocmask(SIG_SETMASK, &callers_mask, nullptr);
}

#endif
