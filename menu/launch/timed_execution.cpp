// Timed starts: the "~~" time field, the check of a typed time, the split of
// a time text into hour, minute and second, and the waiting screen. The
// caller (SAFERUN, run_selection.cpp) puts its command part back when the
// user aborts; the clock drawing is screen_blanker.cpp's, the field editor
// field_editor.cpp's, and F1/F10 inside the field field_key's.
//
// Positions are (row, column) on the 80 x 25 screen; the waiting screen is
// light grey on black with its two lines in black on light grey.
#include "menu/launch/timed_execution.h"

#include <cstring>

#include "menu/data/text_fields.h"
#include "menu/launch/screen_blanker.h"
#include "menu/screen/form.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "pc/cpu.h"

namespace {

constexpr int kTimeFieldLength = 8;    // "hh:mm:ss"
constexpr std::size_t kTimeCopyMax = 9;  // the copy of the time text
constexpr char kTimeMask[] = "99:99:99";

// The two places of the waiting display: lower right, upper left.
constexpr int kLowerRow = 21, kLowerColumn = 56;
constexpr int kUpperRow = 1, kUpperColumn = 10;
// More than this many new seconds in one place and the display moves.
constexpr int kSecondsInOnePlace = 10;
constexpr int kWaitAttribute = 7;  // light grey on black

// Decimal digits from p up to the first other character. Capped well above
// any time of day, so a runaway string of digits cannot overflow; such a
// time never comes and the wait lasts until a key, as for an hour of 30.
int leading_number(const char* p, const char* end) {
    int value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value < 10000 ? value * 10 + (*p - '0') : value;
    return value;
}

struct DosTime {
    int hour = 0, minute = 0, second = 0;
};

DosTime dos_time() {
    pc::RegisterBlock in{}, out{};
    in.ah = 0x2C;  // get time: CH hour, CL minute, DH second, DL hundredths
    pc::call_interrupt(0x21, in, out);
    return {out.ch, out.cl, out.dh};
}

// The "~~" field at the second tilde (field, which has room for 8
// characters and the NUL). -1 on Escape with a time that passes the check.
int ask_time(char* field) {
    // Started empty at every edit: the digits go in afresh, through the mask.
    const FormField time{
        .spec = {.row = 9, .column = 37, .width = kTimeFieldLength, .kind = kMaskedField, .mask = kTimeMask,
                 .flags = {.start_empty = true}},
        .text = field,
        .before =
            [] {
                help_topic = static_cast<std::int16_t>(kTimeExecutionHelpTopic);
                // The cursor shows where the digits go; SAFERUN had turned it off.
                cursor_on();
            },
        .after =
            [field](int key) {
                cursor_off();
                if (field[0] == '\0' && key != key::kEscape) std::strcpy(field, "00:00:00");
                // A time that fails the check is asked again whatever closed
                // the field, Escape included: a refused time is never left
                // behind.
                return time_text_passes(field) ? key : 0;
            }};
    const Form form{.top = 8, .left = 35, .bottom = 10, .right = 46, .title = " Time ",
                    .keys = {10, 37, "F1=HELP"}, .help_context = kHelpAndShell, .fields = {&time, 1},
                    .rule = FormRule::OneLineStartingEmpty};
    const int key = run_form(form);
    return key == key::kEscape ? -1 : 0;
}

}  // namespace

bool time_text_passes(const char* text) {
    const std::size_t n = std::strlen(text);
    auto at = [&](std::size_t i) { return i < n ? static_cast<unsigned char>(text[i]) : 0u; };
    if (at(0) > '1' && at(1) > '4') return false;
    if (at(3) > '6') return false;
    if (at(6) > '6') return false;
    return true;
}

void parse_time(const char* text, int& hour, int& minute, int& second) {
    int* parts[3] = {&hour, &minute, &second};
    for (int* p : parts) *p = 0;
    const char* p = text;
    for (int k = 0; k < 3; ++k) {
        while (*p == ':') ++p;
        if (*p == '\0') break;
        const char* end = std::strchr(p, ':');
        if (end == nullptr) end = p + std::strlen(p);
        *parts[k] = leading_number(p, end);
        p = end;
    }
}

int wait_until(int hour, int minute, int second) {
    int row = kLowerRow, column = kLowerColumn, count = 0;
    cursor_off();
    for (;;) {
        // The exact second is compared, so the loop polls without pause; a
        // time earlier than now comes round after midnight.
        const DosTime now = dos_time();
        if (now.hour == hour && now.minute == minute && now.second == second) return 0;
        std::uint16_t code = 0;
        const int kind = poll_key(code);
        if (kind != -1) return (kind == 0 && code == key::kEscape) ? -1 : 0;
        if (show_clock(row, column, kWaitAttribute, settings.clock_mode) != 0) ++count;
        move_cursor(row + 1, column - 4);
        print_fmt(0, 0, 7, "Waiting for %02d:%02d:%02d ", hour, minute, second);
        move_cursor(row + 2, column - 4);
        print_fmt(0, 0, 7, "Press Escape to Abort");
        if (count > kSecondsInOnePlace) {
            // The display wanders so that a long wait does not burn one place in.
            if (row == kLowerRow) {
                row = kUpperRow;
                column = kUpperColumn;
            } else {
                row = kLowerRow;
                column = kLowerColumn;
            }
            count = 0;
            reset_screen();
        }
    }
}

int run_at_time(char* command_line, std::size_t capacity) {
    char* tilde = std::strchr(command_line, '~');
    if (tilde == nullptr) return 0;
    char* time_text = tilde + 1;
    if (*time_text == '~') {
        // The field replaces the second tilde and what follows it, so it
        // needs 8 characters and the NUL from there. The caller's buffer is
        // sized for that; should one not be, the run is refused rather than
        // the time written past its end.
        if (static_cast<std::size_t>(time_text - command_line) + kTimeFieldLength + 1 > capacity) {
            error_beep();
            message_box(" Error ", "No room for the start time in the command line");
            return -1;
        }
        if (ask_time(time_text) != 0) return -1;
    }
    if (*time_text == '\0') return 0;  // a lone tilde at the end: no time, and it stays

    reset_screen();
    // Room for 9 characters: a time is at most 8, and whatever follows it
    // (cut off below with the tilde) is never passed to the program.
    const auto copy = bounded_copy<kTimeCopyMax>(time_text);
    *tilde = '\0';
    trim_right(command_line);
    int hour = 0, minute = 0, second = 0;
    parse_time(copy.data(), hour, minute, second);
    if (wait_until(hour, minute, second) != 0) return -1;
    return 0;
}
