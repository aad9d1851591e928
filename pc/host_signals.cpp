// Ending on the host's request; see host_signals.h. The state is a few
// sig_atomic_t words and a fixed table, since the handler reads and writes it.
#include "pc/host_signals.h"

#include <unistd.h>

#include <array>
#include <csignal>

namespace pc {
namespace {

constexpr int kMaxCleanups = 4;

struct SignalState {
    std::array<SignalCleanup, kMaxCleanups> cleanups{};
    volatile std::sig_atomic_t cleanup_count = 0;
    volatile std::sig_atomic_t cleaned = 0;    // the clean-ups ran (they run once)
    volatile std::sig_atomic_t requested = 0;  // the signal that asked us to end
    volatile std::sig_atomic_t child = 0;      // the pid dos_exec waits for, 0 for none
};
SignalState g_signals;

void run_cleanups() {
    if (g_signals.cleaned) return;
    g_signals.cleaned = 1;
    for (int i = g_signals.cleanup_count - 1; i >= 0; --i) g_signals.cleanups[static_cast<std::size_t>(i)]();
}

[[noreturn]] void die_of(int signal_number) {
    run_cleanups();
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);  // a signal whose default is not to end (none of ours): end anyway
}

extern "C" void on_termination(int signal_number) {
    if (g_signals.requested == 0) g_signals.requested = signal_number;
    const pid_t child = static_cast<pid_t>(g_signals.child);
    if (child > 0) {
        // dos_exec's wait sees the child go, and then ends us (dos_exec.cpp).
        kill(child, signal_number);
        return;
    }
    die_of(signal_number);
}

void catch_signal(int signal_number) {
    struct sigaction old{};
    sigaction(signal_number, nullptr, &old);
    if (old.sa_handler == SIG_IGN) return;
    struct sigaction action{};
    action.sa_handler = on_termination;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&action.sa_mask, s);
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

bool add_signal_cleanup(SignalCleanup cleanup) {
    const int n = g_signals.cleanup_count;
    for (int i = 0; i < n; ++i)
        if (g_signals.cleanups[static_cast<std::size_t>(i)] == cleanup) return true;
    if (n >= kMaxCleanups) return false;
    g_signals.cleanups[static_cast<std::size_t>(n)] = cleanup;
    g_signals.cleanup_count = n + 1;
    return true;
}

void install_termination_handlers(bool break_signals) {
    catch_signal(SIGTERM);
    catch_signal(SIGHUP);
    if (break_signals) {
        catch_signal(SIGINT);
        catch_signal(SIGQUIT);
    }
}

void set_running_child(pid_t pid) { g_signals.child = static_cast<std::sig_atomic_t>(pid); }

int termination_requested() { return g_signals.requested; }

void end_by_requested_signal() { die_of(g_signals.requested != 0 ? g_signals.requested : SIGTERM); }

void reset_termination_state() {
    g_signals.requested = 0;
    g_signals.child = 0;
    g_signals.cleaned = 0;
}

void forget_signal_cleanups() {
    g_signals.cleanup_count = 0;
    reset_termination_state();
}

}  // namespace pc
