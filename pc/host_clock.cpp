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

// The local time of day of the host second last asked about: the clock is
// read several times a poll, and the time zone's rules change the answer
// only from one whole second to the next.
struct LocalSecond {
    time_t host_second = -1;
    std::uint64_t second_of_day = 0;
};
LocalSecond g_local_second;

std::uint64_t micros_since_local_midnight() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != g_local_second.host_second) {
        tm local{};
        localtime_r(&now.tv_sec, &local);
        // A leap second (tm_sec 60) counts as the last second of the day.
        g_local_second = {now.tv_sec, std::min<std::uint64_t>(static_cast<std::uint64_t>(local.tm_hour) * 3600 +
                                                                  static_cast<std::uint64_t>(local.tm_min) * 60 +
                                                                  static_cast<std::uint64_t>(local.tm_sec),
                                                              86'399)};
    }
    return g_local_second.second_of_day * kMicrosPerSecond + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

std::uint32_t ticks_at(std::uint64_t micros) {
    // The day's last 2 ms would count tick 1573040, which the BIOS never shows.
    const std::uint64_t ticks = micros * kPitClockHz / (kTickDivisor * kMicrosPerSecond);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(ticks, bda::kTicksPerDay - 1));
}

// The first microsecond of the day at which the count reads `tick`; the
// day's end for the count after the last.
std::uint64_t start_of_tick(std::uint64_t tick) {
    if (tick >= bda::kTicksPerDay) return kMicrosPerDay;
    const std::uint64_t scaled = tick * kTickDivisor * kMicrosPerSecond;
    return (scaled + kPitClockHz - 1) / kPitClockHz;
}

// From `now` until `ticks_ahead` (at least 1) counts later, which may be
// past midnight.
std::uint64_t micros_until(std::uint64_t now, std::uint64_t ticks_ahead) {
    const std::uint64_t target = std::uint64_t{ticks_at(now)} + ticks_ahead;
    std::uint64_t boundary = target < bda::kTicksPerDay
                                 ? start_of_tick(target)
                                 : kMicrosPerDay + start_of_tick(target - bda::kTicksPerDay);
    if (boundary <= now) boundary = kMicrosPerDay;  // inside the day's last, clamped sliver
    return boundary - now + kWakeMarginMicros;
}

std::uint64_t micros_until_next_tick() { return micros_until(micros_since_local_midnight(), 1); }

}  // namespace

std::uint32_t host_ticks_since_midnight() { return ticks_at(micros_since_local_midnight()); }

std::uint64_t host_micros_until_next_tick() { return micros_until_next_tick(); }

std::uint64_t host_micros_until_tick(std::uint32_t tick) {
    const std::uint64_t now = micros_since_local_midnight();
    const std::uint32_t current = ticks_at(now);
    const std::uint64_t ahead = (std::uint64_t{tick} + bda::kTicksPerDay - current) % bda::kTicksPerDay;
    const bool usable = ahead > 0 && ahead <= bda::kTicksPerDay / 2;
    return micros_until(now, usable ? ahead : 1);
}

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
