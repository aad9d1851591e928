// The host clock as BIOS ticks; see host_clock.h.
#include "pc/host_clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "pc/bios_data_area.h"

namespace pc {
namespace {

constexpr std::uint64_t kPitClockHz = 1193180;
constexpr std::uint64_t kTickDivisor = 65536;
constexpr std::uint64_t kMicrosPerSecond = 1'000'000;
constexpr std::uint64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
// Sleeps end this long after the tick boundary, so that the clock read on
// waking is past it even when the host's clocks disagree by a hair.
constexpr std::uint64_t kWakeMarginMicros = 200;

std::uint64_t micros_since_local_midnight() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // A leap second (tm_sec 60) counts as the last second of the day.
    const std::uint64_t seconds =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(local.tm_hour) * 3600 +
                                    static_cast<std::uint64_t>(local.tm_min) * 60 +
                                    static_cast<std::uint64_t>(local.tm_sec),
                                86'399);
    return seconds * kMicrosPerSecond + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

std::uint32_t ticks_at(std::uint64_t micros) {
    // The day's last 2 ms would count tick 1573040, which the BIOS never shows.
    const std::uint64_t ticks = micros * kPitClockHz / (kTickDivisor * kMicrosPerSecond);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(ticks, bda::kTicksPerDay - 1));
}

std::uint64_t micros_until_next_tick() {
    const std::uint64_t now = micros_since_local_midnight();
    const std::uint64_t next_tick = std::uint64_t{ticks_at(now)} + 1;
    std::uint64_t boundary = kMicrosPerDay;
    if (next_tick < bda::kTicksPerDay) {
        const std::uint64_t scaled = next_tick * kTickDivisor * kMicrosPerSecond;
        boundary = (scaled + kPitClockHz - 1) / kPitClockHz;
    }
    if (boundary <= now) boundary = kMicrosPerDay;  // inside the day's last, clamped sliver
    return boundary - now + kWakeMarginMicros;
}

}  // namespace

std::uint32_t host_ticks_since_midnight() { return ticks_at(micros_since_local_midnight()); }

std::uint64_t host_micros_until_next_tick() { return micros_until_next_tick(); }

void sleep_until_next_host_tick() {
    // An absolute deadline on the monotonic clock: a signal that interrupts
    // the sleep resumes it without stretching it.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const std::uint64_t wait = micros_until_next_tick();
    deadline.tv_sec += static_cast<time_t>(wait / kMicrosPerSecond);
    deadline.tv_nsec += static_cast<long>((wait % kMicrosPerSecond) * 1000);
    if (deadline.tv_nsec >= 1'000'000'000) {
        deadline.tv_nsec -= 1'000'000'000;
        ++deadline.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace pc
