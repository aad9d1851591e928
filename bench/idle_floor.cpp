// The floor under the idle menu's cost, for menu_bench: a program that does
// only what the idle menu cannot help doing each second, linked statically
// as the menu program is. It sleeps until the next second of the wall clock
// (or until input, which ends it), then writes what the menu writes for its
// clock: a cursor move, the new second (the colours are already on from the
// second before), the cursor put back, in one write. Whatever the idle menu
// costs above this is its own work.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main() {
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const timespec wait{0, 1'000'000'000L - now.tv_nsec};
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&input, 1, &wait, nullptr) != 0) return 0;
        char bytes[64];
        const int n = std::snprintf(bytes, sizeof bytes, "\033[6;62H%d\033[10;29H",
                                    static_cast<int>((now.tv_sec + 1) % 10));
        if (n > 0 && write(STDOUT_FILENO, bytes, static_cast<std::size_t>(n)) < 0) return 1;
    }
}
