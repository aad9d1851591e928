// Random key streams against the field editor: every key it knows and every
// character byte, thrown at free, masked and numeric fields of random masks
// and widths placed anywhere on the screen (past the right edge and the
// bottom-right corner too). After every key the editor's own state, the
// screen cursor and the field's cells must agree with its rules; at the end
// the caller's buffer has stayed inside its bytes, video memory has changed
// in the field's character bytes only, and the call has ended on an ending
// key. The stream is reproducible: a fixed seed, printed with any failure.
// The scripted cases are in field_editor_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "menu/runtime/program_state.h"
#include "menu/screen/field_editor.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "pc/bios_keys.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/scripted_backend.h"
#include "pc/screen_view.h"

namespace {

using pc::BiosKey;
namespace keys = pc::keys;

constexpr std::uint32_t kSeed = 0x0F1E1D5u;
constexpr int kFieldRuns = 3000;
constexpr int kNumberRuns = 1000;
constexpr int kCanaryBytes = 32;
constexpr char kCanary = static_cast<char>(0xC3);
constexpr int kPageCells = 2000;
constexpr std::size_t kMaxReported = 10;

const BiosKey kEditingKeys[] = {
    keys::kBackspace, keys::kDel,      keys::kIns,       keys::kLeft,      keys::kRight,
    keys::kHome,      keys::kEnd,      keys::kCtrlLeft,  keys::kCtrlRight, keys::kCtrlEnd,
    keys::kSpace,     keys::kF1,       keys::kF2,        keys::kF9,        keys::kF10,
    keys::kCtrlC,     BiosKey{0, 0},
};
const BiosKey kEndingKeys[] = {
    keys::kTab,  keys::kCtrlEnter, keys::kEnter, keys::kEsc,      keys::kUp,
    keys::kPgUp, keys::kDown,      keys::kPgDn,  keys::kShiftTab, keys::kCtrlHome,
};
const int kEndingValues[] = {9, 10, 13, 27, -72, -73, -80, -81, -15, -119};
// Literal mask characters: punctuation, a blank, control codes that are
// also key values, a letter that is no mask letter, a graphics byte.
const char kLiterals[] = {':', '-', '/', '.', '(', ')', ' ', '\t', '\b', '\r', '\x1b', 'a', 'x', '0', '\xc4'};

bool is_mask_letter(char m) { return m == '9' || m == 'A' || m == 'X' || m == 'P'; }

// What one run expects of every state the editor reports.
struct Watch {
    int run = 0;
    int len = 0;          // the field's width after the clamp and the mask
    int kind = 0;
    std::string mask;     // empty: no mask in force
    long first_cell = 0;  // page index of the field's first cell
    bool saw_state = false;
    FieldEdit last;
    std::vector<std::string> failures;

    void fail(const std::string& what) {
        if (failures.size() < kMaxReported)
            failures.push_back("run " + std::to_string(run) + " (seed " + std::to_string(kSeed) + "): " + what);
    }
    bool masked() const { return (kind == kMaskedField || kind == kNumericField) && !mask.empty(); }
    bool literal(int i) const { return masked() && !is_mask_letter(mask[i]); }
    std::uint8_t shown(int i, char c) const {
        return masked() && mask[i] == 'P' ? 'X' : static_cast<std::uint8_t>(c);
    }
};
Watch g_watch;

std::uint8_t cell_character(long cell) { return pc::screen_char(static_cast<int>(cell / 80), static_cast<int>(cell % 80)); }

void check_state(const FieldEdit& e) {
    Watch& w = g_watch;
    w.saw_state = true;
    w.last = e;
    if (e.len != w.len) w.fail("len " + std::to_string(e.len) + ", expected " + std::to_string(w.len));
    if (!(0 <= e.pos && e.pos <= e.n && e.n <= e.len && e.len <= kMaxFieldLength))
        w.fail("pos " + std::to_string(e.pos) + " n " + std::to_string(e.n) + " len " + std::to_string(e.len));
    if (e.pos == e.len && e.n != e.len) w.fail("pos at len with a text that does not fill the field");
    if (e.n < 0 || e.n > kMaxFieldLength) return;
    for (int i = 0; i < e.n; ++i)
        if (e.text[i] == '\0') w.fail("NUL inside the text at " + std::to_string(i));
    for (int i = e.n; i <= kMaxFieldLength; ++i)
        if (e.text[i] != '\0') w.fail("text not NUL from n on, at " + std::to_string(i));

    // The cursor shows on pos's cell, on the last cell in the end state.
    const long cursor_cell = w.first_cell + std::max(0, std::min(e.pos, e.len - 1));
    const pc::ShownCursor shown = pc::shown_cursor();
    if (cursor_cell < kPageCells) {
        if (!shown.visible || shown.row * 80L + shown.column != cursor_cell)
            w.fail("cursor at (" + std::to_string(shown.row) + ", " + std::to_string(shown.column) + "), pos " +
                   std::to_string(e.pos));
    } else if (shown.visible) {
        w.fail("cursor shown on the page for a cell past it");
    }

    // The screen shows the text; past it, free and masked fields show blanks
    // or their literals (a numeric field's shifts may leave other cells).
    for (int i = 0; i < e.len && w.first_cell + i < kPageCells; ++i) {
        const std::uint8_t on_screen = cell_character(w.first_cell + i);
        if (i < e.n) {
            if (on_screen != w.shown(i, e.text[i])) w.fail("cell " + std::to_string(i) + " does not show the text");
        } else if (w.kind != kNumericField) {
            const bool ok = on_screen == ' ' || (w.literal(i) && on_screen == static_cast<std::uint8_t>(w.mask[i]));
            if (!ok) w.fail("cell " + std::to_string(i) + " past the text shows " + std::to_string(on_screen));
        }
    }
}

std::vector<std::uint8_t> video_memory() {
    std::vector<std::uint8_t> bytes(0x8000);
    pc::copy_from_machine(pc::linear(0xB800, 0), bytes);
    return bytes;
}

// Every video byte but the character bytes of the field's cells on the page.
void check_video(const std::vector<std::uint8_t>& before, long first_cell, int cells) {
    const std::vector<std::uint8_t> after = video_memory();
    for (std::size_t i = 0; i < after.size(); ++i) {
        const long cell = static_cast<long>(i / 2);
        const bool field_character = i % 2 == 0 && cell >= first_cell && cell < first_cell + cells && cell < kPageCells;
        if (!field_character && after[i] != before[i]) {
            g_watch.fail("video byte " + std::to_string(i) + " changed");
            return;
        }
    }
}

class FieldEditorProperty : public testing::Test {
protected:
    void TearDown() override {
        reset_menu_program();
        pc::shutdown();
    }

    std::mt19937 rng{kSeed};
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }

    // A fresh machine, a screen of random cells, the cursor at the field.
    void boot_with_screen(int row, int column) {
        pc::boot_scripted(pc::MachineProfile{});
        reset_menu_program();  // which takes the observer away too
        field_edit_observer = check_state;
        init_video();
        for (int offset = 0; offset < 2 * kPageCells; ++offset)
            pc::write_byte(0xB800, static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(uniform(0, 255)));
        move_cursor(row, column);
        cursor_on();
    }

    std::string random_mask(int len) {
        std::string mask;
        const int length = uniform(1, std::min(len + 3, kMaxFieldLength + 3));
        for (int i = 0; i < length; ++i) {
            if (chance(25)) {
                mask += kLiterals[uniform(0, static_cast<int>(sizeof kLiterals) - 1)];
            } else {
                mask += "9AXP"[uniform(0, 3)];
            }
        }
        return mask;
    }

    // A character that the mask letter takes.
    char fitting_character(char letter) {
        switch (letter) {
            case '9': return static_cast<char>('0' + uniform(0, 9));
            case 'A': return static_cast<char>(chance(50) ? 'a' + uniform(0, 25) : 'A' + uniform(0, 25));
            default: return static_cast<char>(uniform(32, 126));
        }
    }

    void script_stream(int kind) {
        const int count = uniform(20, 200);
        for (int i = 0; i < count; ++i) {
            const int pick = uniform(1, 100);
            BiosKey key;
            if (pick <= 40) {
                key = kEditingKeys[uniform(0, static_cast<int>(std::size(kEditingKeys)) - 1)];
            } else if (pick <= 42) {
                key = kEndingKeys[uniform(0, static_cast<int>(std::size(kEndingKeys)) - 1)];
            } else if (pick <= 60 || (kind == kNumericField && pick <= 75)) {
                key = pc::key_for_character(static_cast<std::uint8_t>(chance(10) ? '-' : '0' + uniform(0, 9)));
            } else {
                key = pc::key_for_character(static_cast<std::uint8_t>(uniform(0, 255)));
            }
            pc::scripted().key(key);
        }
        // Clearing the field lets even a split number go.
        pc::scripted().key(keys::kCtrlEnd).key(keys::kEnter);
    }
};

bool is_ending_value(int value) { return std::find(std::begin(kEndingValues), std::end(kEndingValues), value) != std::end(kEndingValues); }

TEST_F(FieldEditorProperty, RandomKeyStreamsKeepEveryFieldInsideItsBounds) {
    for (int run = 0; run < kFieldRuns; ++run) {
        g_watch = Watch{};
        g_watch.run = run;
        const int kind = uniform(0, 2);
        const int len = chance(5) ? uniform(80, 100) : uniform(1, kMaxFieldLength);
        const bool with_mask = kind == kFreeTextField ? chance(20) : chance(95);
        const std::string mask = with_mask ? random_mask(len) : std::string();
        const bool start_empty = chance(30);
        const bool auto_exit = chance(20);
        const bool upper_case = chance(30);

        int effective = std::min(len, kMaxFieldLength);
        g_watch.kind = kind;
        if (kind != kFreeTextField && with_mask) {
            effective = std::min(effective, static_cast<int>(mask.size()));
            g_watch.mask = mask;
        }
        g_watch.len = effective;

        const int row = uniform(0, 24);
        const int column = chance(3) ? 80 : uniform(0, 79);
        boot_with_screen(row, column);
        g_watch.first_cell = row * 80L + column;

        // The caller's len + 1 bytes between canaries; a text that fits the
        // field (and its mask), then junk up to the end of the buffer.
        std::vector<char> bytes(kCanaryBytes + len + 1 + kCanaryBytes, kCanary);
        char* buffer = bytes.data() + kCanaryBytes;
        std::fill(buffer, buffer + len + 1, 'J');
        const int initial_length = uniform(0, effective);
        for (int i = 0; i < initial_length; ++i) {
            if (g_watch.masked())
                buffer[i] = g_watch.literal(i) ? mask[i] : fitting_character(mask[i]);
            else
                buffer[i] = static_cast<char>(uniform(1, 255));
        }
        buffer[initial_length] = '\0';
        const std::vector<char> initial(buffer, buffer + len + 1);

        script_stream(kind);
        const std::vector<std::uint8_t> before = video_memory();
        int result = 0;
        try {
            result = edit_field(len, buffer, start_empty, auto_exit, upper_case, kind,
                                with_mask ? mask.c_str() : nullptr);
        } catch (const pc::ScriptExhausted&) {
            g_watch.fail("the keys ran out before the edit ended");
        }

        for (int i = 0; i < kCanaryBytes; ++i)
            if (bytes[i] != kCanary || bytes[bytes.size() - 1 - i] != kCanary) g_watch.fail("canary overwritten");
        if (std::memchr(buffer, '\0', static_cast<std::size_t>(effective) + 1) == nullptr)
            g_watch.fail("buffer not NUL-terminated within len + 1 bytes");
        if (!std::equal(buffer + effective + 1, buffer + len + 1, initial.begin() + effective + 1))
            g_watch.fail("buffer written past the field's len + 1 bytes");
        if (!g_watch.saw_state) g_watch.fail("the editor never reported its state");

        if (auto_exit && result >= 1 && result <= 255) {
            // Ended by the character that filled the field (a literal may
            // equal an ending key's value): typed after the last report.
        } else if (is_ending_value(result)) {
            // The buffer holds the working copy when it changed, else what it held.
            std::vector<char> expected(initial.begin(), initial.begin() + effective + 1);
            if (start_empty) std::fill(expected.begin(), expected.end(), '\0');
            if (g_watch.last.modified) expected.assign(g_watch.last.text, g_watch.last.text + effective + 1);
            if (!std::equal(expected.begin(), expected.end(), buffer)) g_watch.fail("buffer is not the edit's text");
        } else {
            g_watch.fail("ended with " + std::to_string(result));
        }
        check_video(before, g_watch.first_cell, effective);

        for (const auto& f : g_watch.failures) ADD_FAILURE() << f;
        if (!g_watch.failures.empty()) return;
        pc::shutdown();
    }
}

// The value a numeric text stands for, by the standard library's reading.
std::int16_t number_of(const char* text) {
    const long v = std::strtol(text, nullptr, 10);
    return static_cast<std::int16_t>(std::clamp(v, -32768L, 32767L));
}

TEST_F(FieldEditorProperty, RandomKeyStreamsLeaveNumbersReadable) {
    for (int run = 0; run < kNumberRuns; ++run) {
        g_watch = Watch{};
        g_watch.run = run;
        g_watch.kind = kNumericField;
        const int width = chance(3) ? uniform(-2, 0) : chance(3) ? uniform(80, 90) : uniform(1, 8);
        const auto value_before = static_cast<std::int16_t>(uniform(-32768, 32767));
        const bool start_empty = chance(30);
        const bool auto_exit = chance(20);
        const int effective = std::min(width, kMaxFieldLength);
        g_watch.len = effective;
        g_watch.mask = effective > 0 ? "X" + std::string(static_cast<std::size_t>(effective - 1), '9') : "";

        const int row = uniform(0, 24);
        const int column = uniform(0, 79);
        boot_with_screen(row, column);
        g_watch.first_cell = row * 80L + column;

        script_stream(kNumericField);
        const std::vector<std::uint8_t> before = video_memory();
        std::int16_t value = value_before;
        int result = 0;
        try {
            result = edit_number(width, value, start_empty, auto_exit);
        } catch (const pc::ScriptExhausted&) {
            g_watch.fail("the keys ran out before the edit ended");
        }

        if (width < 1) {
            if (result != -1 || value != value_before || g_watch.saw_state) g_watch.fail("a field of no cells was edited");
        } else if (is_ending_value(result)) {
            std::int16_t expected = start_empty ? 0 : value_before;
            if (g_watch.last.modified) expected = number_of(g_watch.last.text);
            if (value != expected)
                g_watch.fail("value " + std::to_string(value) + ", expected " + std::to_string(expected));
        } else if (!(auto_exit && ((result >= '0' && result <= '9') || result == '-'))) {
            g_watch.fail("ended with " + std::to_string(result));
        }
        check_video(before, g_watch.first_cell, std::max(effective, 0));

        for (const auto& f : g_watch.failures) ADD_FAILURE() << f;
        if (!g_watch.failures.empty()) return;
        pc::shutdown();
    }
}

}  // namespace
