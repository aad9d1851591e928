// DATE and TIME; see clock_commands.h. Both show DOS's value, then ask for
// a new one until the answer is empty, the input ends, or it is a value
// DOS would take: then the value is refused, as the date and the time
// belong to the host (below, and INT 21h 2Bh and 2Dh answer the same).
#include "command/clock_commands.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "command/console_input.h"
#include "command/dos_call.h"
#include "command/dos_text.h"
#include "command/standard_streams.h"
#include "pc/cpu.h"
#include "pc/services.h"

namespace command {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A run of one or two digits at the front of `text`, taken off it.
std::optional<unsigned> take_number(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && n < 2 && is_digit(text[n])) ++n;
    if (n == 0) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 0; i < n; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
    text.remove_prefix(n);
    return value;
}

bool take_char(std::string_view& text, std::string_view any_of) {
    if (text.empty() || any_of.find(text.front()) == std::string_view::npos) return false;
    text.remove_prefix(1);
    return true;
}

// "a", "p", "am" or "pm" in either case, a blank allowed before it; the
// whole rest of the text. None: no suffix (24 hours); error: other text.
enum class Meridiem { None, Am, Pm, Error };
Meridiem meridiem(std::string_view rest) {
    rest = trim_blanks(rest);
    if (rest.empty()) return Meridiem::None;
    const char first = ascii_upper(rest.front());
    if (first != 'A' && first != 'P') return Meridiem::Error;
    if (rest.size() == 2 && ascii_upper(rest[1]) != 'M') return Meridiem::Error;
    if (rest.size() > 2) return Meridiem::Error;
    return first == 'A' ? Meridiem::Am : Meridiem::Pm;
}

// 12:45:31.25p: hours 1-12 with a for the morning and p for the rest, the
// hour padded with a blank (" 9:05:07.42a"), as DOS 6.22 shows the time
// with the US country settings. The prompt's $T is the 24-hour form.
std::string twelve_hour_text(const DosTime& t) {
    const unsigned hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char text[24];
    std::snprintf(text, sizeof text, "%2u:%02u:%02u.%02u%c", hour, t.minute, t.second, t.hundredths,
                  t.hour < 12 ? 'a' : 'p');
    return text;
}

// One of DATE and TIME: its question, its message for a value that is no
// value, and its refusal of a good one.
struct ClockQuestion {
    std::string_view question;
    std::string_view invalid;
    // The host's clock is not a DOS session's to set: the user's session
    // runs on the host's date and time, which other users and the system's
    // logs share. DOS itself has no message for this; this one says why
    // nothing changed and where the clock is set.
    std::string_view refused;
    bool (*valid)(std::string_view);
};

constexpr ClockQuestion kDateQuestion{
    "Enter new date (mm-dd-yy): ",
    "Invalid date\n",
    "Date not changed - the date is the host's, set it there\n",
    is_dos_date_text,
};
constexpr ClockQuestion kTimeQuestion{
    "Enter new time: ",
    "Invalid time\n",
    "Time not changed - the time is the host's, set it there\n",
    is_dos_time_text,
};

// The answer from the command line first ("DATE 1-2-27"), then from the
// questions, as DOS asks again after each value that is none. The end of
// the input (or Ctrl-C) at a question ends the command as an empty answer
// would, so a DATE fed from a file that runs out never waits or loops; its
// status says whether a value was refused on the way.
int settle_clock(const ClockQuestion& q, std::string_view given) {
    std::string answer(trim_blanks(given));
    bool have_answer = !answer.empty();
    int status = kStatusOk;
    while (true) {
        if (!have_answer) {
            write_output(q.question);
            const LineRead r = read_console_line(STDIN_FILENO, answer, true);
            if (r == LineRead::EndOfInput || r == LineRead::Interrupted) {
                write_output("\n");
                return r == LineRead::Interrupted ? kStatusFailed : status;
            }
            if (r == LineRead::TooLong) answer = "?";  // read to its end, and no value
        }
        have_answer = false;
        const std::string_view value = trim_blanks(answer);
        if (value.empty()) return status;
        if (!q.valid(value)) {
            write_error(q.invalid);
            status = kStatusFailed;
            continue;
        }
        write_error(q.refused);
        return kStatusFailed;
    }
}

}  // namespace

DosDate read_dos_date() {
    const pc::RegisterBlock d = dos_call(0x2A);
    return {.year = (static_cast<unsigned>(d.ch & 0xFF) << 8) | (d.cl & 0xFFu),
            .month = d.dh & 0xFFu,
            .day = d.dl & 0xFFu,
            .weekday = d.al & 0xFFu};
}

DosTime read_dos_time() {
    const pc::RegisterBlock t = dos_call(0x2C);
    return {.hour = t.ch & 0xFFu, .minute = t.cl & 0xFFu, .second = t.dh & 0xFFu, .hundredths = t.dl & 0xFFu};
}

std::string dos_date_text(const DosDate& date) {
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    char text[24];
    std::snprintf(text, sizeof text, "%s %02u-%02u-%04u", kDays[date.weekday % kDays.size()], date.month, date.day,
                  date.year);
    return text;
}

bool is_dos_date_text(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t end = text.find_first_of("-/.");
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    if (parts.size() != 3) return false;
    for (std::string_view part : parts)
        for (char c : part)
            if (!is_digit(c)) return false;
    if (parts[0].empty() || parts[0].size() > 2 || parts[1].empty() || parts[1].size() > 2) return false;
    if (parts[2].size() != 2 && parts[2].size() != 4) return false;
    const int month = std::stoi(std::string(parts[0]));
    const int day = std::stoi(std::string(parts[1]));
    int year = std::stoi(std::string(parts[2]));
    if (parts[2].size() == 2) year += year >= 80 ? 1900 : 2000;
    return pc::valid_dos_date(year, month, day);
}

bool is_dos_time_text(std::string_view text) {
    const std::optional<unsigned> hour = take_number(text);
    if (!hour) return false;
    unsigned minute = 0, second = 0;
    if (take_char(text, ":")) {
        const auto m = take_number(text);
        if (!m) return false;
        minute = *m;
        if (take_char(text, ":")) {
            const auto s = take_number(text);
            if (!s) return false;
            second = *s;
            if (take_char(text, ".")) {
                if (!take_number(text)) return false;  // hundredths: two digits are always some
            }
        }
    }
    if (minute > 59 || second > 59) return false;
    switch (meridiem(text)) {
        case Meridiem::None: return *hour <= 23;
        case Meridiem::Am:
        case Meridiem::Pm: return *hour >= 1 && *hour <= 12;
        case Meridiem::Error: return false;
    }
    return false;
}

int date_command(Processor&, const CommandCall& call) {
    if (trim_blanks(call.rest).empty()) write_output("Current date is " + dos_date_text(read_dos_date()) + "\n");
    return settle_clock(kDateQuestion, call.rest);
}

int time_command(Processor&, const CommandCall& call) {
    if (trim_blanks(call.rest).empty()) write_output("Current time is " + twelve_hour_text(read_dos_time()) + "\n");
    return settle_clock(kTimeQuestion, call.rest);
}

}  // namespace command
