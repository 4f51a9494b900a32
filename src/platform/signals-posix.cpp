#include "platform/signals.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

signal_list ending_signals()
{
    constexpr std::array fixed{
        SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
        SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
        SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
    };
    signal_list list;
    for (const int signal_number : fixed) {
        list.numbers[list.count++] = signal_number;
    }
    for (int signal_number = SIGRTMIN;
         signal_number <= SIGRTMAX && list.count < list.numbers.size(); ++signal_number) {
        list.numbers[list.count++] = signal_number;
    }
    return list;
}

namespace {

// The temporary file's name, for the handler, which may only use what is
// already there; and what each signal did before.
std::array<char, 4096> pending{};
std::array<bool, NSIG> replaced{};
std::array<struct sigaction, NSIG> previous{};

// Only what is safe in a handler: unlink(), and raising the signal again
// once its action is back to the default (SA_RESETHAND), unblocked
// (SA_NODEFER), so that it ends the process.
extern "C" void remove_and_end(int signal_number)
{
    unlink(pending.data());
    raise(signal_number);
}

}  // namespace

void remove_on_ending_signal(const char* path)
{
    const std::size_t length = std::strlen(path);
    if (length >= pending.size()) {
        return;
    }
    std::memcpy(pending.data(), path, length + 1);
    struct sigaction remover {};
    remover.sa_handler = remove_and_end;
    remover.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigfillset(&remover.sa_mask);
    const signal_list signals = ending_signals();
    for (std::size_t i = 0; i < signals.count; ++i) {
        const int signal_number = signals.numbers[i];
        const auto index = static_cast<std::size_t>(signal_number);
        struct sigaction current {};
        // Looked at before anything is set: one that is ignored, or has a
        // handler of its own, is left alone.
        replaced[index] = sigaction(signal_number, nullptr, &current) == 0 &&
                          (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL &&
                          sigaction(signal_number, &remover, &previous[index]) == 0;
    }
}

void stop_removing_on_signal()
{
    for (std::size_t index = 1; index < replaced.size(); ++index) {
        if (replaced[index]) {
            sigaction(static_cast<int>(index), &previous[index], nullptr);
            replaced[index] = false;
        }
    }
}
