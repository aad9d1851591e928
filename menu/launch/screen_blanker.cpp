// The clock of the key-waiting screens, the blanker's idle count and the
// screen blanker itself. The time of day comes from the BIOS tick count at
// 0040:006C (about 18.2 ticks a second, 0 at midnight); the seconds that
// count towards blanking are the clock's own seconds, each one counted when
// show_clock sees it change. Positions are (row, column) on the 80 x 25
// screen; colours are packed attribute bytes from the colour slots. Windows,
// cells and the cursor are menu/screen/video.h's; the keys and mouse buttons
// that end blanking come from get_answer_key (menu/screen/keyboard.h); a
// found dkvblank.bat runs through the command processor (pc/dos_exec.h).
#include "menu/launch/screen_blanker.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "pc/bios_data_area.h"
#include "pc/dos_exec.h"
#include "pc/dos_filesystem.h"
#include "pc/machine_memory.h"
#include "pc/services.h"

ClockState clock_state{};

namespace {

// The tick count in hours, minutes and hundredths of a minute, as integer
// divisions by these. The divisors are a little short of a real hour: the
// day's last eight ticks (1573032-1573039) come out as hour 24 and the last
// 23 ticks of every hour (rest 65520-65542) as minute 60. show_clock carries
// those into the next hour and past midnight, so the clock never shows a time
// that does not exist (23:60:01, 24:00:00).
constexpr std::uint32_t kTicksPerHour = 65543;
constexpr std::uint32_t kTicksPerMinute = 1092;
constexpr std::uint32_t kTicksPerHundredSeconds = 1821;

constexpr int kClockForm12Hour = 0;
constexpr int kClockFormNone = 1;

constexpr const char* kBlankerBatch = "dkvblank.bat";

// The whole screen's 2000 cells (4000 bytes) go into a buffer of 8000 bytes:
// room to spare, and no copy here ever writes past 4000 of them.
constexpr std::size_t kSaveBufferBytes = 8000;
static_assert(kSaveBufferBytes >= 2 * kScreenCells);
constexpr int kBlankAttribute = 0x07;  // light grey on black

// The box: four rows and 21 columns (left to left + 20), its clock on the
// second row four columns in, " Press Any Key " on the third row three in.
constexpr int kBoxBottomOffset = 3;
constexpr int kBoxRightOffset = 20;
constexpr int kBoxClockRow = 1;
constexpr int kBoxClockColumn = 4;
constexpr int kBoxTextRow = 2;
constexpr int kBoxTextColumn = 3;
constexpr int kFirstBoxRow = 0;
constexpr int kFirstBoxColumn = 3;
// A new place: row = random AND 13h (0-3 or 16-19), column = random AND 3Bh
// raised to at least 3, so the box and its shadow always fit the screen.
constexpr int kRowMask = 0x13;
constexpr int kColumnMask = 0x3B;
constexpr int kLeastColumn = 3;
// The box jumps on the twelfth new second it has shown: the move count is
// compared with this and then counted.
constexpr int kMovesBeforeJump = 10;

// A linear congruential generator whose result is bits 16-30 of the new
// seed. It is never seeded, so every run shows the same sequence of places.
constexpr std::uint32_t kFirstSeed = 1;
constexpr std::uint32_t kMultiplier = 214013;
constexpr std::uint32_t kIncrement = 2531011;
std::uint32_t random_seed = kFirstSeed;

int next_random() {
    random_seed = random_seed * kMultiplier + kIncrement;
    return static_cast<int>((random_seed >> 16) & 0x7FFF);
}

struct BlankerBox {
    int row = kFirstBoxRow;
    int column = kFirstBoxColumn;
    int handle = -1;
};

BlankerBox open_box(int row, int column) {
    char title[] = " Screen Blanked ";  // open_window may cut a title in place
    BlankerBox box{row, column, -1};
    box.handle = open_window(row, column, row + kBoxBottomOffset, column + kBoxRightOffset, title,
                             colours.title_colour, colours.frame_colour, colours.shadow_flag);
    move_cursor(row + kBoxTextRow, column + kBoxTextColumn);
    put_text(" Press Any Key ", colours.prompt_colour);
    return box;
}

void close_box(const BlankerBox& box) {
    close_window(box.row, box.column, box.row + kBoxBottomOffset, box.column + kBoxRightOffset, box.handle);
}

}  // namespace

void reset_clock_state() {
    clock_state = ClockState{};
    random_seed = kFirstSeed;
}

namespace {

std::uint32_t bios_ticks() { return pc::read_dword(pc::bda::kSegment, pc::bda::kTickCount); }

// The second show_clock takes from a tick count.
int clock_second(std::uint32_t ticks) {
    const std::uint32_t rest = ticks % kTicksPerHour % kTicksPerMinute;
    return static_cast<int>(rest * 100 / kTicksPerHundredSeconds);
}

// The next tick count at which that second is another: 17 to 19 ticks on,
// less at a minute's end.
std::uint32_t next_clock_second(std::uint32_t ticks) {
    const int second = clock_second(ticks);
    std::uint32_t next = ticks;
    do next = (next + 1) % pc::bda::kTicksPerDay;
    while (clock_second(next) == second && next != ticks);
    return next;
}

// The word to the BIOS about a key-waiting loop whose idle work goes by the
// clock's seconds (the clock, the blanker's count, the box's moves): until
// the next second nothing changes, so the poll may sleep until then. Said
// only when the clock is drawn for the tick count now; otherwise the next
// pass draws at once and the poll must not hold it back.
void idle_until_next_clock_second() {
    const std::uint32_t ticks = bios_ticks();
    if (clock_state.redraw != 0 || clock_second(ticks) != clock_state.last_second) return;
    pc::keyboard_idle_until(next_clock_second(ticks));
}

}  // namespace

int show_clock(int row, int column, int colour, int form) {
    const std::uint32_t ticks = bios_ticks();
    int hour = static_cast<int>(ticks / kTicksPerHour);
    int minute = static_cast<int>(ticks % kTicksPerHour / kTicksPerMinute);
    const int second = clock_second(ticks);
    if (minute >= 60) {
        minute -= 60;
        ++hour;
    }
    if (hour >= 24) hour -= 24;

    move_cursor(row, column);
    if (second == clock_state.last_second && clock_state.redraw == 0) return 0;
    clock_state.last_second = static_cast<std::int16_t>(second);
    clock_state.redraw = 0;

    const int fg = colour % 16;
    const int bg = colour / 16;
    switch (form) {
        case kClockForm12Hour: {
            const char* half = hour >= 12 ? "pm" : "am";
            if (hour > 12) hour -= 12;
            if (hour == 0) hour = 12;
            print_fmt(0, fg, bg, " %2d:%02d:%02d%s ", hour, minute, second, half);
            break;
        }
        case kClockFormNone: break;
        default: print_fmt(0, fg, bg, "  %02d:%02d:%02d  ", hour, minute, second); break;
    }
    return -1;
}

std::string find_blanker_batch() { return pc::dos_search(kBlankerBatch); }

void blank_screen() {
    const bool batch_found = !find_blanker_batch().empty();

    const std::unique_ptr<std::uint8_t[]> saved(new (std::nothrow) std::uint8_t[kSaveBufferBytes]);
    if (!saved) {
        message_box(" Error ", "No memory available.");
        return;
    }
    save_cells(kScreenCells, screen_state.page_offset, saved.get());
    clear_screen(kBlankAttribute);
    cursor_off();

    if (batch_found) {
        // The command processor finds the batch file again by the same
        // search; what it returns is not looked at, and a batch file that
        // fails leaves the screen restored all the same.
        pc::run_command_processor(kBlankerBatch);
        restore_cells(kScreenCells, screen_state.page_offset, saved.get());
        cursor_on();
        flush_keys();
        return;
    }

    clock_state.redraw = -1;
    BlankerBox box = open_box(kFirstBoxRow, kFirstBoxColumn);
    int moves = 0;
    std::uint16_t code = 0;
    // Any key or mouse button ends blanking, and is dropped with the rest of
    // the type-ahead; mouse motion does not.
    while (get_answer_key(code) == -1) {
        if (show_clock(box.row + kBoxClockRow, box.column + kBoxClockColumn, colours.prompt_colour,
                       settings.clock_mode) != -1) {
            idle_until_next_clock_second();
            continue;
        }
        const bool jump = moves > kMovesBeforeJump;
        ++moves;
        if (!jump) {
            idle_until_next_clock_second();
            continue;
        }
        close_box(box);
        // Two draws: the row first, then the column.
        const int row = next_random() & kRowMask;
        const int column = std::max(next_random() & kColumnMask, kLeastColumn);
        box = open_box(row, column);
        moves = 0;
        clock_state.redraw = -1;
    }
    close_box(box);
    restore_cells(kScreenCells, screen_state.page_offset, saved.get());
    cursor_on();
    flush_keys();
}

namespace {

void key_wait_pass(int& idle_seconds, int row, int column) {
    if (show_clock(row, column, colours.title_colour, settings.clock_mode) != -1) return;
    if (settings.blank_minutes <= 0) return;
    const bool due = idle_seconds > 60 * settings.blank_minutes;
    ++idle_seconds;
    if (!due) return;
    set_border_colour(0);
    blank_screen();
    idle_seconds = 0;
    set_border_colour(colours.screen_border_colour);
    cursor_off();
}

}  // namespace

void key_wait_idle(int& idle_seconds, int row, int column) {
    key_wait_pass(idle_seconds, row, column);
    // The pass's work goes by the clock's seconds; with no clock shown and
    // no blanking there is none, and only a key or the mouse wakes the loop.
    if (settings.clock_mode == kClockFormNone && settings.blank_minutes <= 0)
        pc::keyboard_idle_until(std::nullopt);
    else
        idle_until_next_clock_second();
}

namespace {

void restart_menu_clock() { clock_state.redraw = -1; }
void menu_screen_idle(int& idle_seconds) { key_wait_idle(idle_seconds, settings.clock_row, settings.clock_column); }
void menu_screen_idle_each_second(int& idle_seconds) {
    key_wait_pass(idle_seconds, settings.clock_row, settings.clock_column);
    idle_until_next_clock_second();
}

}  // namespace

ListIdle menu_screen_list_idle(bool wake_each_second) {
    return {restart_menu_clock, wake_each_second ? menu_screen_idle_each_second : menu_screen_idle};
}
