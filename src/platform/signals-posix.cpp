#include "platform/signals.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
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

// The files to remove, for the handler, which may only use what is already
// there; they change only while the ending signals are held back, so the
// handler never sees one half written. And what each signal did before.
struct guarded_file {
    bool used = false;
    int folder = AT_FDCWD;
    std::array<char, 4096> name{};
};
std::array<guarded_file, 4> guarded{};
std::array<bool, NSIG> replaced{};
std::array<struct sigaction, NSIG> previous{};

// Only what is safe in a handler: unlinkat(), and raising the signal again
// once its action is back to the default (SA_RESETHAND), unblocked
// (SA_NODEFER), so that it ends the process.
extern "C" void remove_and_end(int signal_number)
{
    for (const guarded_file& file : guarded) {
        if (file.used) {
            unlinkat(file.folder, file.name.data(), 0);
        }
    }
    raise(signal_number);
}

sigset_t ending_set()
{
    sigset_t set{};
    sigemptyset(&set);
    const signal_list signals = ending_signals();
    for (std::size_t i = 0; i < signals.count; ++i) {
        sigaddset(&set, signals.numbers[i]);
    }
    return set;
}

void take_over_signals()
{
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

void give_back_signals()
{
    for (std::size_t index = 1; index < replaced.size(); ++index) {
        if (replaced[index]) {
            sigaction(static_cast<int>(index), &previous[index], nullptr);
            replaced[index] = false;
        }
    }
}

bool any_guarded()
{
    for (const guarded_file& file : guarded) {
        if (file.used) {
            return true;
        }
    }
    return false;
}

}  // namespace

ending_signals_held::ending_signals_held()
{
    const sigset_t ending = ending_set();
    held_ = sigprocmask(SIG_BLOCK, &ending, &callers_mask_) == 0;
}

ending_signals_held::~ending_signals_held()
{
    release();
}

void ending_signals_held::release()
{
    if (held_) {
        sigprocmask(SIG_SETMASK, &callers_mask_, nullptr);
        held_ = false;
    }
}

bool remove_on_ending_signal(int folder, const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length >= guarded_file{}.name.size()) {
        return false;
    }
    const ending_signals_held held;
    for (guarded_file& file : guarded) {
        if (!file.used) {
            if (!any_guarded()) {
                take_over_signals();
            }
            file.folder = folder;
            std::memcpy(file.name.data(), name, length + 1);
            file.used = true;
            return true;
        }
    }
    return false;
}

void stop_removing_on_signal(int folder, const char* name)
{
    const ending_signals_held held;
    for (guarded_file& file : guarded) {
        if (file.used && file.folder == folder && std::strcmp(file.name.data(), name) == 0) {
            file.used = false;
            if (!any_guarded()) {
                give_back_signals();
            }
            return;
        }
    }
}
