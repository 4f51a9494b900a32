#include "key_wait.h"

#ifdef _WIN32

#include <conio.h>

void wait_for_key()
{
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

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The signals after which the terminal is put back before the process ends.
constexpr std::array<int, 4> ending_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t caught_signal = 0;

extern "C" void note_signal(int signal_number)
{
    caught_signal = signal_number;
}

// Reads one key from `tty`, already set to `raw`: its first byte and, for a
// key that sends several (an escape sequence or a multibyte character),
// whatever follows it closely.
void read_one_key(int tty, termios raw)
{
    unsigned char first = 0;
    ssize_t got = -1;
    while (caught_signal == 0 && got < 0) {
        got = read(tty, &first, 1);
        if (got < 0 && errno != EINTR) {
            return;
        }
    }
    constexpr unsigned char escape = 0x1b;
    constexpr unsigned char multibyte_lead = 0xc0;
    if (got != 1 || (first != escape && first < multibyte_lead)) {
        return;
    }
    // Each further read waits at most a tenth of a second for more.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 1;
    if (tcsetattr(tty, TCSANOW, &raw) != 0) {
        return;
    }
    std::array<unsigned char, 32> rest{};
    while (caught_signal == 0 && read(tty, rest.data(), rest.size()) > 0) {
    }
}

}  // namespace

void wait_for_key()
{
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        return;
    }
    termios saved{};
    if (isatty(tty) == 0 || tcgetattr(tty, &saved) != 0) {
        close(tty);
        return;
    }

    // Without SA_RESTART a caught signal ends the blocking read.
    struct sigaction catcher {};
    catcher.sa_handler = note_signal;
    sigemptyset(&catcher.sa_mask);
    std::array<struct sigaction, ending_signals.size()> previous{};
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        sigaction(ending_signals[i], &catcher, &previous[i]);
    }

    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSAFLUSH drops keys typed before the wait, and on the way back
    // whatever is left of the key.
    if (tcsetattr(tty, TCSAFLUSH, &raw) == 0) {
        read_one_key(tty, raw);
    }
    tcsetattr(tty, TCSAFLUSH, &saved);

    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        sigaction(ending_signals[i], &previous[i], nullptr);
    }
    close(tty);
    if (caught_signal != 0) {
        raise(caught_signal);
    }
}

#endif
