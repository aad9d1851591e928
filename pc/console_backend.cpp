// The console backend; see console_backend.h. The host clock is
// host_clock.cpp's; booting the machine is machine.cpp's.
#include "pc/console_backend.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "pc/bios_data_area.h"
#include "pc/host_clock.h"
#include "pc/machine.h"
#include "pc/machine_profile.h"

namespace pc {
namespace {

// Back-to-back tones (the error signal is nine of one tick each) ring the
// bell at most once in this many ticks, as on the terminal backend.
constexpr std::uint32_t kBellSpacingTicks = 3;

class ConsoleBackend final : public Backend {
public:
    // Nothing is drawn: what the program says goes to its standard streams.
    void present() override {}

    // There is no input, so a poll for a key only lets time pass, one tick at
    // a time, without spinning.
    void keyboard_idle(bool may_wait) override {
        if (may_wait) sleep_until_next_host_tick();
    }
    void halt() override { sleep_until_next_host_tick(); }
    void poll_input() override {}

    std::uint32_t ticks_since_midnight() override { return host_ticks_since_midnight(); }

    // A tone rings the terminal bell on standard error, so a beep is heard
    // where the program's messages are read. Only when standard error is a
    // terminal: a BEL byte in a log file or a pipe tells nobody anything.
    void speaker(std::uint32_t frequency_hz) override {
        const bool starts = frequency_hz != 0 && !sounding_;
        sounding_ = frequency_hz != 0;
        if (!starts || isatty(STDERR_FILENO) == 0) return;
        const std::uint32_t now = ticks_since_midnight();
        const std::uint32_t since = (now + bda::kTicksPerDay - bell_tick_) % bda::kTicksPerDay;
        if (bell_rang_ && since < kBellSpacingTicks) return;
        std::fputc('\a', stderr);
        std::fflush(stderr);
        bell_rang_ = true;
        bell_tick_ = now;
    }

    [[noreturn]] void exit_program(int status) override {
        // std::exit flushes and closes the standard streams, so the last
        // line the program wrote is not lost in a buffer.
        std::exit(status);
    }

private:
    bool sounding_ = false;
    bool bell_rang_ = false;
    std::uint32_t bell_tick_ = 0;
};

}  // namespace

void boot_console() { boot(MachineProfile{}, std::make_unique<ConsoleBackend>()); }

}  // namespace pc
