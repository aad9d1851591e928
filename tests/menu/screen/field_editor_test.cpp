// The field editor on the scripted machine: keys in, the caller's buffer, the
// field's cells read back from video memory, the screen cursor and the
// ending key out. Fields start at (10, 20) unless a case says otherwise;
// cursor columns in the tables are relative to the field's first cell. The
// random key streams are in field_editor_property_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "menu/runtime/program_state.h"
#include "menu/screen/field_editor.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "pc/bios_keys.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/screen_view.h"
#include "pc/scripted_backend.h"

namespace {

using pc::BiosKey;
namespace keys = pc::keys;

// Row and column used by the tables for the field's first cell. They lie well inside the page, so
// fields of up to 20 cells stay on one row; the edge cases choose their own positions.
constexpr int kRow = 10;
constexpr int kColumn = 20;
// Differs from the blank that the editor writes, so a cell it cleared can be told from one it
// never touched: "123....." in the table shows three cells of a field narrowed by its mask and
// five cells of untouched background.
constexpr std::uint8_t kBackground = '.';
// Packed attribute: foreground 14 in the low four bits, background 1 above them.
constexpr std::uint8_t kBackgroundAttribute = 0x1E;
// The result of a case whose script ends while the field is still being
// edited: the cells and the cursor are read at that moment.
constexpr int kRunsOut = 1000;
// Guard bytes on each side of a GuardedBuffer's text area; canaries_intact() checks the same
// number at both ends.
constexpr int kCanaryBytes = 16;
// The cast matters for the comparison: where char is signed, the stored byte reads as -91, and
// comparing it with a plain int 0xA5 (165) would never match.
constexpr char kCanary = static_cast<char>(0xA5);

// A step of a case's script: a text typed one key at a time, or one key.
struct KeyItem {
    // A text of n characters gives n keys, a single key gives one; script() flattens them all into
    // one stream.
    std::vector<BiosKey> keys;
    // Not explicit on purpose: a braced list such as {"22", kBs, kEnter} mixes texts and keys, and
    // each element converts by itself. That list becomes three items and four keys. The text is
    // read during construction and not kept, so a temporary string will do.
    KeyItem(const char* typed) {
        // The cast to an unsigned byte comes first so that a character above 127 is passed as 128
        // to 255, not as a negative number where char is signed.
        for (const char* p = typed; *p != '\0'; ++p) keys.push_back(pc::key_for_character(static_cast<std::uint8_t>(*p)));
    }
    // The braces build a list of exactly one key, the counterpart of the text constructor for keys
    // that have no character, such as Home or Del.
    KeyItem(BiosKey key) : keys{key} {}
};
using Keys = std::vector<KeyItem>;

// The state from the editor's latest report, kept as a copy outside the fixture because the
// observer is a free function. It outlives an edit that ends by an exception, which is how the
// cases that run out of keys can still check pos and n.
FieldEdit g_last_seen;
void remember(const FieldEdit& e) { g_last_seen = e; }

// Gives each test a scripted machine with a known screen and the helpers that compare it before
// and after an edit. The usual order is boot(), prepare_field(), a video_memory() snapshot,
// script(), then the edit. The snapshot must follow prepare_field(), whose attribute changes would
// otherwise count as stray writes, and the keys must be queued before the edit, which reads them
// as it runs.
class FieldEditorTest : public testing::Test {
protected:
    void SetUp() override { boot(); }
    void TearDown() override {
        // The observer is a global pointer that boot() sets; clearing it stops edits outside this
        // fixture from reporting into g_last_seen.
        field_edit_observer = nullptr;
        reset_menu_program();
        pc::shutdown();
    }

    // Runs from SetUp and again at the top of every table case, so no case sees the screen,
    // program state or last report left by the one before.
    void boot() {
        pc::boot_scripted(pc::MachineProfile{});
        reset_menu_program();
        init_video();
        // Fills all 2000 cells after the video setup, so that every cell around a field has a
        // known character and attribute when the checks read it back.
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) poke(r, c, kBackground, kBackgroundAttribute);
        // Cleared so that a case whose edit never reports cannot pass on the pos, n or len of the
        // previous case.
        g_last_seen = FieldEdit{};
        // Has to come after reset_menu_program(), which takes the observer away; hooked up
        // earlier, g_last_seen would stay at its defaults.
        field_edit_observer = remember;
    }

    static void poke(int row, int column, std::uint8_t character, std::uint8_t attribute) {
        // Each cell takes two bytes, the character at the even offset and the attribute right
        // after it. Cell (10, 20) is number 820, so its character is at 1640 and its attribute at
        // 1641; the last cell, (24, 79), ends at 3999, well within 16 bits.
        const auto offset = static_cast<std::uint16_t>((row * 80 + column) * 2);
        pc::write_byte(0xB800, offset, character);
        pc::write_byte(0xB800, static_cast<std::uint16_t>(offset + 1), attribute);
    }

    // What a form does before it calls the editor.
    static void prepare_field(int row, int column, int cells) {
        // Gives the field its input colour before the edit. The tests expect the editor to change
        // characters and leave attributes alone, so the colour has to be in place by now.
        paint_attribute(row, column, colours.input_colour, cells);
        // The editor is passed no row or column: the screen cursor's position at the call is where
        // the field begins.
        move_cursor(row, column);
        cursor_on();
    }

    static void script(const Keys& items) {
        // Only queues the keys; they are consumed later, while the edit runs. If the edit still
        // wants a key after the last one, pc::ScriptExhausted leaves the call, which the cases
        // ending in kRunsOut rely on.
        for (const auto& item : items)
            for (const auto& k : item.keys) pc::scripted().key(k);
    }

    // count cells from (row, column) in page order, as characters.
    static std::string cells(int row, int column, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            // Counting cells through the page instead of adding to the column carries a field into
            // the next row: from (10, 76), i = 4 gives cell 880, which is row 11, column 0.
            const int cell = row * 80 + column + i;
            out += static_cast<char>(pc::screen_char(cell / 80, cell % 80));
        }
        return out;
    }

    static std::vector<std::uint8_t> video_memory() {
        // 32 KB from segment B800, far more than the 4000 bytes of the visible page, so that a
        // write beyond the bottom-right corner shows up in the comparison as well.
        std::vector<std::uint8_t> bytes(0x8000);
        pc::copy_from_machine(pc::linear(0xB800, 0), bytes);
        return bytes;
    }

    // Video memory as before the edit but for the character bytes of the
    // field's cells: attributes and every other cell must be as they were.
    static std::string stray_writes(const std::vector<std::uint8_t>& before, int row, int column, int cells) {
        const std::vector<std::uint8_t> after = video_memory();
        // Byte offset of the field's first character. It is always even, so bytes at an even
        // distance from it are characters and those at an odd distance are attributes.
        const long first = (static_cast<long>(row) * 80 + column) * 2;
        for (std::size_t i = 0; i < after.size(); ++i) {
            // For 8 cells at (10, 20) the exempt bytes are 1640, 1642 and so on up to 1654; the
            // attributes between them must still match. The range test comes first, so the
            // unsigned subtraction is reached only when i is not below first. With cells = 0 no
            // byte is exempt.
            const bool field_character = static_cast<long>(i) >= first && static_cast<long>(i) < first + 2L * cells &&
                                         (i - static_cast<std::size_t>(first)) % 2 == 0;
            // Stops at the first difference and names its offset, which then appears in the
            // failure message; halve it to get the cell.
            if (!field_character && after[i] != before[i]) return "video byte " + std::to_string(i);
        }
        // Empty means no stray write, which is why the callers compare the result with "".
        return "";
    }
};

// A caller's buffer with canary bytes on both sides.
struct GuardedBuffer {
    // 16 guard bytes, 128 for the text and 16 more guard bytes. The largest use, in the test of
    // fields wider than 79, needs 102 bytes of the middle part.
    std::array<char, kCanaryBytes + 128 + kCanaryBytes> bytes{};
    explicit GuardedBuffer(const char* initial) {
        // Everything becomes canary first, then the middle is cleared, which leaves just the two
        // ends marked. With initial == nullptr the text stays an empty string; otherwise it must
        // fit in 128 bytes with its NUL.
        bytes.fill(kCanary);
        std::memset(text(), 0, 128);
        if (initial != nullptr) std::strcpy(text(), initial);
    }
    // Start of the caller's area, just behind the front canaries; this is the pointer handed to
    // edit_field.
    char* text() { return bytes.data() + kCanaryBytes; }
    bool canaries_intact() const {
        // Walks in from both ends at once: i = 0 checks bytes 0 and 159, i = 15 checks bytes 15
        // and 144. The text area, 16 to 143, lies between them.
        for (int i = 0; i < kCanaryBytes; ++i)
            if (bytes[i] != kCanary || bytes[bytes.size() - 1 - i] != kCanary) return false;
        return true;
    }
};

// One row of the edit table: the arguments for edit_field, the keys, and the state expected
// afterwards. The defaults describe an empty free-text field of 8 cells ended by Enter, so a row
// names only what differs. The rows use designated initializers, which must follow the order of
// declaration: moving a member here breaks rows that name it.
struct EditCase {
    const char* name;
    int kind = kFreeTextField;
    const char* mask = nullptr;
    // Width passed to the editor, not always the width in force: a mask of three characters with
    // len 8 gives a field of three cells.
    int len = 8;
    const char* initial = nullptr;  // nullptr: the field starts empty
    bool upper_case = false;
    bool auto_exit = false;
    Keys keys;
    // The ending key's value, the character that filled the field under auto exit, or kRunsOut
    // when the keys are meant to run out in mid-edit.
    int result = 13;
    // The editor works on its own copy, so a case ending in kRunsOut expects the initial text here
    // even though the screen has moved on: "AB" with a blank appended still has "AB" in the buffer
    // while n is already 3.
    const char* buffer = "";  // afterwards
    const char* cells = "";   // from the field's first cell, as many cells as it has characters
    // Differs from pos in one state: when the text fills the field and pos stands behind the last
    // character, the cursor stays on the last cell. Eight characters in eight cells give pos 8 and
    // cursor 7.
    int cursor = 0;           // screen cursor, relative to the field's first cell
    int pos = 0;              // logical cursor last seen by the observer
    // Tells trailing blanks that belong to the text from cells that are merely blank, which the
    // screen alone cannot show.
    int n = -1;               // text length last seen; -1: not checked
};

const BiosKey kBs = keys::kBackspace;
const BiosKey kEnter = keys::kEnter;

// Two rows traced: typing 223000 into 99:99:99 takes six keys, and the editor adds a colon after
// the second and fourth digit, giving 22:30:00 with pos 8 and the cursor on cell 7. Typing 22
// gives "22:" with pos 3; Backspace then removes the colon together with the digit before it and
// leaves "2", n = 1. The cells read "2 :  :  " because the mask's literals stay visible past the
// text. After Ctrl-End they are gone, so that case expects blanks there.
const EditCase kEditCases[] = {
    // A time of day: the colons are the editor's.
    {.name = "time typed", .kind = kMaskedField, .mask = "99:99:99", .keys = {"223000", kEnter},
     .buffer = "22:30:00", .cells = "22:30:00", .cursor = 7, .pos = 8},
    {.name = "time backspaced over a colon", .kind = kMaskedField, .mask = "99:99:99", .keys = {"22", kBs, kEnter},
     .buffer = "2", .cells = "2 :  :  ", .cursor = 1, .pos = 1, .n = 1},
    {.name = "time refuses letters, Left skips the colon", .kind = kMaskedField, .mask = "99:99:99",
     .keys = {"2a2", keys::kLeft, "7", kEnter}, .buffer = "27:", .cells = "27:  :  ", .cursor = 3, .pos = 3},
    {.name = "masked kind ignores Del, Ins and Backspace inside", .kind = kMaskedField, .mask = "99:99:99",
     .keys = {"2230", keys::kHome, keys::kDel, keys::kIns, keys::kRight, keys::kRight, kBs, kEnter},
     .buffer = "22:30:", .cells = "22:30:  ", .cursor = 3, .pos = 3, .n = 6},
    {.name = "Ctrl-End blanks the literals too", .kind = kMaskedField, .mask = "99:99:99", .initial = "22:30:00",
     .keys = {keys::kCtrlEnd, "1", kEnter}, .buffer = "1", .cells = "1       ", .cursor = 1, .pos = 1},
    {.name = "letter positions", .kind = kMaskedField, .mask = "AA99", .keys = {"a1b23", kEnter},
     .buffer = "ab23", .cells = "ab23....", .cursor = 3, .pos = 4},
    {.name = "a mask shorter than len narrows the field", .kind = kMaskedField, .mask = "999",
     .keys = {"12345", kEnter}, .buffer = "123", .cells = "123.....", .cursor = 2, .pos = 3},

    // A password: upper case, shown as X.
    {.name = "password typed", .kind = kMaskedField, .mask = "PPPPPPPP", .upper_case = true,
     .keys = {"abc", kEnter}, .buffer = "ABC", .cells = "XXX     ", .cursor = 3, .pos = 3},
    {.name = "password Backspace in the middle does nothing", .kind = kMaskedField, .mask = "PPPPPPPP",
     .upper_case = true, .keys = {"abc", keys::kLeft, kBs, kEnter}, .buffer = "ABC", .cells = "XXX     ",
     .cursor = 2, .pos = 2, .n = 3},
    {.name = "password Backspace at the end", .kind = kMaskedField, .mask = "PPPPPPPP", .upper_case = true,
     .keys = {"abc", kBs, kEnter}, .buffer = "AB", .cells = "XX      ", .cursor = 2, .pos = 2},
    {.name = "password kept", .kind = kMaskedField, .mask = "PPPPPPPP", .initial = "SECRET", .keys = {kEnter},
     .buffer = "SECRET", .cells = "XXXXXX  ", .cursor = 0, .pos = 0},

    // A full free-text field: the cursor stays on the last cell.
    {.name = "full field refuses a ninth character", .keys = {"ABCDEFGH", "I"}, .result = kRunsOut,
     .cells = "ABCDEFGH", .cursor = 7, .pos = 8},
    {.name = "full field, Left", .keys = {"ABCDEFGH", "I", keys::kLeft}, .result = kRunsOut, .cells = "ABCDEFGH",
     .cursor = 6, .pos = 6},
    {.name = "full field, Left and Right", .keys = {"ABCDEFGH", keys::kLeft, keys::kRight, kEnter},
     .buffer = "ABCDEFGH", .cells = "ABCDEFGH", .cursor = 7, .pos = 8},
    {.name = "Right at the end appends a blank", .initial = "AB", .keys = {keys::kEnd, keys::kRight},
     .result = kRunsOut, .buffer = "AB", .cells = "AB      ", .cursor = 3, .pos = 3, .n = 3},
    {.name = "an appended blank alone is no change", .initial = "AB", .keys = {keys::kEnd, keys::kRight, kEnter},
     .buffer = "AB", .cells = "AB      ", .cursor = 3, .pos = 3},
    {.name = "an appended blank is kept with a change", .initial = "AB",
     .keys = {keys::kEnd, keys::kRight, "C", kEnter}, .buffer = "AB C", .cells = "AB C    ", .cursor = 4, .pos = 4},
    {.name = "Right refused on the last position", .initial = "ABCDEFG",
     .keys = {keys::kEnd, keys::kRight, keys::kRight}, .result = kRunsOut, .buffer = "ABCDEFG",
     .cells = "ABCDEFG ", .cursor = 7, .pos = 7, .n = 8},
    {.name = "Home and End", .initial = "HELLO", .keys = {keys::kEnd}, .result = kRunsOut, .buffer = "HELLO",
     .cells = "HELLO   ", .cursor = 5, .pos = 5},
    {.name = "End into a full field is the end state", .initial = "ABCDEFGH", .keys = {keys::kEnd, "Z", kEnter},
     .buffer = "ABCDEFGH", .cells = "ABCDEFGH", .cursor = 7, .pos = 8},
    {.name = "Home", .initial = "HELLO", .keys = {keys::kEnd, keys::kHome}, .result = kRunsOut, .buffer = "HELLO",
     .cells = "HELLO   ", .cursor = 0, .pos = 0},

    // Words: R of WORLD to W, to H, to the field's start.
    {.name = "Ctrl-Left to the W", .len = 20, .initial = "  HELLO WORLD",
     .keys = {keys::kEnd, keys::kLeft, keys::kLeft, keys::kLeft, keys::kCtrlLeft}, .result = kRunsOut,
     .buffer = "  HELLO WORLD", .cells = "  HELLO WORLD       ", .cursor = 8, .pos = 8},
    {.name = "Ctrl-Left to the H", .len = 20, .initial = "  HELLO WORLD",
     .keys = {keys::kEnd, keys::kLeft, keys::kLeft, keys::kLeft, keys::kCtrlLeft, keys::kCtrlLeft},
     .result = kRunsOut, .buffer = "  HELLO WORLD", .cells = "  HELLO WORLD       ", .cursor = 2, .pos = 2},
    {.name = "Ctrl-Left to the start",
     .len = 20,
     .initial = "  HELLO WORLD",
     .keys = {keys::kEnd, keys::kLeft, keys::kLeft, keys::kLeft, keys::kCtrlLeft, keys::kCtrlLeft,
              keys::kCtrlLeft},
     .result = kRunsOut,
     .buffer = "  HELLO WORLD",
     .cells = "  HELLO WORLD       ",
     .cursor = 0,
     .pos = 0},
    {.name = "Ctrl-Left over several blanks", .initial = "AB   CD", .keys = {keys::kEnd, keys::kCtrlLeft},
     .result = kRunsOut, .buffer = "AB   CD", .cells = "AB   CD ", .cursor = 5, .pos = 5},
    {.name = "Ctrl-Left over several blanks to the word before", .initial = "AB   CD",
     .keys = {keys::kEnd, keys::kCtrlLeft, keys::kCtrlLeft}, .result = kRunsOut, .buffer = "AB   CD",
     .cells = "AB   CD ", .cursor = 0, .pos = 0},
    {.name = "Ctrl-Right to the next word", .len = 20, .initial = "HELLO WORLD", .keys = {keys::kCtrlRight},
     .result = kRunsOut, .buffer = "HELLO WORLD", .cells = "HELLO WORLD         ", .cursor = 6, .pos = 6},
    {.name = "Ctrl-Right to the end of the text", .len = 20, .initial = "HELLO WORLD",
     .keys = {keys::kCtrlRight, keys::kCtrlRight, keys::kCtrlRight}, .result = kRunsOut, .buffer = "HELLO WORLD",
     .cells = "HELLO WORLD         ", .cursor = 11, .pos = 11},
    {.name = "Ctrl-Right on the last character", .initial = "HELLO",
     .keys = {keys::kEnd, keys::kLeft, keys::kCtrlRight}, .result = kRunsOut, .buffer = "HELLO",
     .cells = "HELLO   ", .cursor = 4, .pos = 4},
    {.name = "Ctrl-Right into the end state", .len = 5, .initial = "AB CD",
     .keys = {keys::kCtrlRight, keys::kCtrlRight, "Z", kEnter}, .buffer = "AB CD", .cells = "AB CD", .cursor = 4,
     .pos = 5},

    // Del, Ins and Backspace in free text.
    {.name = "Del under the cursor", .initial = "HELLO", .keys = {keys::kDel, kEnter}, .buffer = "ELLO",
     .cells = "ELLO    ", .cursor = 0, .pos = 0},
    {.name = "Del at the end of the text", .keys = {"HELLO", keys::kDel, kEnter}, .buffer = "HELLO",
     .cells = "HELLO   ", .cursor = 5, .pos = 5},
    {.name = "Del in the end state takes the last character", .keys = {"ABCDEFGH", keys::kDel, kEnter},
     .buffer = "ABCDEFG", .cells = "ABCDEFG ", .cursor = 7, .pos = 7},
    {.name = "Ins opens a blank", .initial = "HELLO", .keys = {keys::kRight, keys::kIns, kEnter},
     .buffer = "H ELLO", .cells = "H ELLO  ", .cursor = 1, .pos = 1},
    {.name = "Ins refused in a full text", .keys = {"ABCDEFGH", keys::kHome, keys::kIns, kEnter},
     .buffer = "ABCDEFGH", .cells = "ABCDEFGH", .cursor = 0, .pos = 0},
    {.name = "Backspace inside the text", .initial = "HELLO", .keys = {keys::kRight, keys::kRight, kBs, kEnter},
     .buffer = "HLLO", .cells = "HLLO    ", .cursor = 1, .pos = 1},
    {.name = "Backspace at the end", .initial = "HELLO", .keys = {keys::kEnd, kBs, kEnter}, .buffer = "HELL",
     .cells = "HELL    ", .cursor = 4, .pos = 4},
    {.name = "Backspace at the start", .initial = "HELLO", .keys = {kBs, kEnter}, .buffer = "HELLO",
     .cells = "HELLO   ", .cursor = 0, .pos = 0},
    {.name = "Ctrl-End", .initial = "HELLO", .keys = {keys::kEnd, keys::kCtrlEnd, kEnter}, .buffer = "",
     .cells = "        ", .cursor = 0, .pos = 0},

    // Ending and typing.
    {.name = "Esc keeps the changes", .initial = "HELLO", .keys = {keys::kEnd, "!", keys::kEsc}, .result = 27,
     .buffer = "HELLO!", .cells = "HELLO!  ", .cursor = 6, .pos = 6},
    {.name = "upper case in free text", .upper_case = true, .keys = {"ab1c", kEnter}, .buffer = "AB1C",
     .cells = "AB1C    ", .cursor = 4, .pos = 4},
    {.name = "F1 and Ctrl-C are no characters", .keys = {"AB", keys::kF1, keys::kCtrlC, "C", kEnter},
     .buffer = "ABC", .cells = "ABC     ", .cursor = 3, .pos = 3},
    {.name = "free text takes no mask", .mask = "99", .len = 4, .keys = {"ab12", kEnter}, .buffer = "ab12",
     .cells = "ab12", .cursor = 3, .pos = 4},
    {.name = "an unknown kind is free text", .kind = 7, .mask = "99", .len = 4, .keys = {"ab", keys::kDel, kEnter},
     .buffer = "ab", .cells = "ab  ", .cursor = 2, .pos = 2},
    {.name = "auto exit on the last position", .len = 3, .auto_exit = true, .keys = {"abc"}, .result = 'c',
     .buffer = "abc", .cells = "abc", .cursor = 2, .pos = 2},
    {.name = "auto exit returns the upper-cased character", .len = 3, .upper_case = true, .auto_exit = true,
     .keys = {"abc"}, .result = 'C', .buffer = "ABC", .cells = "ABC", .cursor = 2, .pos = 2},
    {.name = "auto exit only when the field fills", .len = 3, .initial = "ab", .auto_exit = true,
     .keys = {"x", kEnter}, .buffer = "xb", .cells = "xb ", .cursor = 1, .pos = 1},
    {.name = "auto exit on a literal that fills the field", .kind = kMaskedField, .mask = "99:", .len = 3,
     .auto_exit = true, .keys = {"12"}, .result = ':', .buffer = "12:", .cells = "12:", .cursor = 2, .pos = 2},
    {.name = "a text longer than the field shows its start", .len = 5, .initial = "ABCDEFGHIJ", .keys = {kEnter},
     .buffer = "ABCDEFGHIJ", .cells = "ABCDE", .cursor = 0, .pos = 0, .n = 5},
    {.name = "a text longer than the field is cut by a change", .len = 5, .initial = "ABCDEFGHIJ",
     .keys = {keys::kEnd, kBs, kEnter}, .buffer = "ABCD", .cells = "ABCD ", .cursor = 4, .pos = 4},

    // The numeric kind: Backspace, Del and Ins work, and a number stays whole.
    {.name = "numeric Del", .kind = kNumericField, .mask = "X9999", .len = 5, .initial = "1234",
     .keys = {keys::kDel, kEnter}, .buffer = "234", .cells = "234  ", .cursor = 0, .pos = 0},
    {.name = "numeric Backspace inside", .kind = kNumericField, .mask = "X9999", .len = 5, .initial = "1234",
     .keys = {keys::kRight, kBs, kEnter}, .buffer = "234", .cells = "234  ", .cursor = 0, .pos = 0},
    {.name = "numeric Ins before the number", .kind = kNumericField, .mask = "X9999", .len = 5, .initial = "1234",
     .keys = {keys::kIns, kEnter}, .buffer = " 1234", .cells = " 1234", .cursor = 0, .pos = 0},
    {.name = "numeric start takes digits and a sign only", .kind = kNumericField, .mask = "XXX", .len = 3,
     .keys = {"a 5", "a", "-", "a", kEnter}, .buffer = "5-a", .cells = "5-a", .cursor = 2, .pos = 3},
    {.name = "no key leaves 1 blank 2 until the blank goes", .kind = kNumericField, .mask = "X99", .len = 3,
     .initial = "1 2",
     .keys = {keys::kTab, keys::kCtrlEnter, kEnter, keys::kEsc, keys::kUp, keys::kPgUp, keys::kDown, keys::kPgDn,
              keys::kShiftTab, keys::kCtrlHome, keys::kRight, keys::kDel, keys::kEsc},
     .result = 27, .buffer = "12", .cells = "12 ", .cursor = 1, .pos = 1},
    {.name = "a step right stops at the end of the text", .kind = kNumericField, .mask = "9::9", .len = 4,
     .initial = "1::5", .keys = {keys::kDel, keys::kDel, keys::kDel, keys::kRight}, .result = kRunsOut,
     .buffer = "1::5", .cells = "5:: ", .cursor = 3, .pos = 3, .n = 3},
    {.name = "a trailing blank splits a number too", .kind = kNumericField, .mask = "X99", .len = 3,
     .initial = "12", .keys = {keys::kEnd, keys::kIns, kEnter, keys::kTab, keys::kDel, kEnter}, .buffer = "12",
     .cells = "12 ", .cursor = 2, .pos = 2},
    {.name = "a literal blank in a numeric mask splits nothing", .kind = kNumericField, .mask = "99 99", .len = 5,
     .keys = {"1234", kEnter}, .buffer = "12 34", .cells = "12 34", .cursor = 4, .pos = 5},
};

// Runs each row on a freshly booted machine and compares five things: the result, the buffer, the
// cells, the rest of video memory and the cursor, on screen and as last reported.
TEST_F(FieldEditorTest, EditsFieldsByTheTable) {
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.name);
        boot();
        GuardedBuffer buffer(c.initial);
        prepare_field(kRow, kColumn, c.len);
        // Taken after prepare_field(), so the field's new colour is part of the expected state.
        const std::vector<std::uint8_t> before = video_memory();
        script(c.keys);
        // Stays at this value when the call throws, since the assignment is then never made;
        // running out of keys thus becomes an ordinary result that the row can expect.
        int result = kRunsOut;
        try {
            // A row without an initial text asks the editor to start empty; a row with one, even
            // "", lets it load what the buffer holds.
            result = edit_field(c.len, buffer.text(), c.initial == nullptr, c.auto_exit, c.upper_case, c.kind, c.mask);
        } catch (const pc::ScriptExhausted&) {
        }
        EXPECT_EQ(result, c.result);
        // An edit that ended should have used up its keys; leftovers mean that an earlier key
        // ended it. Without this, a premature Enter with the same result could go unnoticed. Cases
        // ending in kRunsOut have drained the script by definition.
        if (c.result != kRunsOut) {
            EXPECT_TRUE(pc::scripted().script_finished()) << "the edit ended early";
        }
        EXPECT_STREQ(buffer.text(), c.buffer);
        EXPECT_TRUE(buffer.canaries_intact());
        // The row's own string decides how many cells are read, so it may reach past the field:
        // "ab23...." covers a mask of four cells and four cells of background that must be
        // untouched.
        EXPECT_EQ(cells(kRow, kColumn, static_cast<int>(std::strlen(c.cells))), c.cells);
        // Uses the width the editor reported, not c.len. When the mask narrows 8 cells to 3, a
        // write to any of the other 5 counts as stray.
        EXPECT_EQ(stray_writes(before, kRow, kColumn, g_last_seen.len), "");
        const pc::ShownCursor cursor = pc::shown_cursor();
        EXPECT_EQ(cursor.row, kRow);
        EXPECT_EQ(cursor.column, kColumn + c.cursor);
        EXPECT_TRUE(cursor.visible);
        // With auto exit the last report comes before the character that fills the field, so
        // typing abc into three cells expects pos 2 here, not 3.
        EXPECT_EQ(g_last_seen.pos, c.pos);
        if (c.n >= 0) {
            EXPECT_EQ(g_last_seen.n, c.n);
        }
    }
}

// Every ending key ends the edit with its own value, in the middle of a text
// and with the text filling the field; nothing else changes the buffer.
TEST_F(FieldEditorTest, EndingKeysReturnTheirValues) {
    struct Ending {
        BiosKey key;
        int value;
    };
    // Keys with an ASCII code return it; the others return their BIOS scan code negated, such as
    // -72 for Up. Negative values cannot be confused with a character returned by auto exit.
    const Ending endings[] = {
        {keys::kTab, 9},    {keys::kCtrlEnter, 10}, {keys::kEnter, 13}, {keys::kEsc, 27},
        {keys::kUp, -72},   {keys::kPgUp, -73},     {keys::kDown, -80}, {keys::kPgDn, -81},
        {keys::kShiftTab, -15}, {keys::kCtrlHome, -119},
    };
    for (const Ending& e : endings) {
        // After End, "AB" leaves the cursor behind the text with room to spare, while "ABCDEFGH"
        // fills all 8 cells and puts the editor in its end state, pos 8. Ending keys must work
        // alike in both.
        for (const char* initial : {"AB", "ABCDEFGH"}) {
            SCOPED_TRACE(std::string(initial) + " ending " + std::to_string(e.value));
            boot();
            GuardedBuffer buffer(initial);
            prepare_field(kRow, kColumn, 8);
            script({keys::kEnd, e.key});
            int result = kRunsOut;
            try {
                result = edit_field(8, buffer.text(), false, false, false, kFreeTextField, nullptr);
            } catch (const pc::ScriptExhausted&) {
            }
            EXPECT_EQ(result, e.value);
            EXPECT_STREQ(buffer.text(), initial);
        }
    }
}

// The widest field is 79 cells: typing goes no further, the 80th cell keeps
// what it showed, and the buffer is written up to its 80th byte only.
TEST_F(FieldEditorTest, FieldsWiderThan79AreCut) {
    GuardedBuffer buffer(nullptr);
    // Fills bytes 0 to 100 with a marker, so that any byte the editor writes in the caller's
    // buffer can be recognised afterwards.
    std::memset(buffer.text(), 'Z', 101);
    buffer.text()[101] = '\0';
    prepare_field(kRow, 0, 80);
    const std::vector<std::uint8_t> before = video_memory();
    // Six characters more than the 79 that fit; the surplus must be refused without ending the
    // edit. The temporary string lives until the end of the statement, by which time KeyItem has
    // turned it into keys.
    script({std::string(85, 'x').c_str(), kEnter});
    EXPECT_EQ(edit_field(101, buffer.text(), true, false, false, kFreeTextField, nullptr), 13);
    EXPECT_EQ(std::string(buffer.text()), std::string(79, 'x'));
    // Bytes 0 to 78 hold the text and byte 79 its NUL, so the marker must survive in bytes 80 to
    // 100, which is 21 of them.
    EXPECT_EQ(std::string(buffer.text() + 80), std::string(21, 'Z'));
    EXPECT_TRUE(buffer.canaries_intact());
    EXPECT_EQ(cells(kRow, 0, 80), std::string(79, 'x') + ".");
    EXPECT_EQ(stray_writes(before, kRow, 0, 79), "");
    // Column 78 is the last of the 79 cells: the full field keeps its cursor there instead of
    // moving on to column 79.
    EXPECT_EQ(pc::shown_cursor().column, 78);
}

// A field that reaches past the right edge runs on into the next row; one
// that reaches past the bottom-right corner loses the cells beyond it.
TEST_F(FieldEditorTest, FieldsRunOnPastTheRightEdgeButNotPastThePage) {
    struct Case {
        int row, column;
        const char* cells;  // the 8 cells from (row, column), "" past the page
        int cursor_row, cursor_column;
        bool cursor_visible;
    };
    // From (10, 76), ABCD fills the row's last four cells and EFGH goes to row 11, columns 0 to 3,
    // where the cursor ends up. From (24, 76) the same count would lead to row 25, which is not on
    // the page, so four cells remain and the cursor is not visible.
    const Case cases[] = {
        {10, 76, "ABCDEFGH", 11, 3, true},
        {24, 76, "ABCD", 25, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        boot();
        GuardedBuffer buffer(nullptr);
        move_cursor(c.row, c.column);
        const std::vector<std::uint8_t> before = video_memory();
        script({"ABCDEFGH"});
        try {
            edit_field(8, buffer.text(), true, false, false, kFreeTextField, nullptr);
        } catch (const pc::ScriptExhausted&) {
        }
        EXPECT_EQ(cells(c.row, c.column, static_cast<int>(std::strlen(c.cells))), c.cells);
        // In the bottom row only four cells are exempt, ending at byte 3999. Had the editor
        // written E to H into the video memory behind the page, this would report byte 4000.
        EXPECT_EQ(stray_writes(before, c.row, c.column, static_cast<int>(std::strlen(c.cells))), "");
        const pc::ShownCursor cursor = pc::shown_cursor();
        EXPECT_EQ(cursor.visible, c.cursor_visible);
        // A hidden cursor has no position worth comparing, so the row 25 of the second case is
        // never checked.
        if (c.cursor_visible) {
            EXPECT_EQ(cursor.row, c.cursor_row);
            EXPECT_EQ(cursor.column, c.cursor_column);
        }
        // All eight characters are accepted in both cases: the edge of the page limits what is
        // shown, not what the text can hold.
        EXPECT_EQ(g_last_seen.pos, 8);
    }
}

// With len 0 and an empty mask there is nowhere to put a character or move to, so the typing,
// moving and deleting keys must all pass without effect until Tab ends the edit with 9.
TEST_F(FieldEditorTest, AFieldOfNoCellsTakesOnlyItsEndingKeys) {
    GuardedBuffer buffer("");
    prepare_field(kRow, kColumn, 1);
    const std::vector<std::uint8_t> before = video_memory();
    script({"abc", keys::kLeft, keys::kDel, kBs, keys::kCtrlEnd, keys::kTab});
    EXPECT_EQ(edit_field(0, buffer.text(), false, false, false, kMaskedField, ""), 9);
    EXPECT_STREQ(buffer.text(), "");
    EXPECT_TRUE(buffer.canaries_intact());
    // A width of 0 exempts nothing: every byte of video memory must be as it was.
    EXPECT_EQ(stray_writes(before, kRow, kColumn, 0), "");
    EXPECT_EQ(pc::shown_cursor().column, kColumn);
}

// The counterpart of EditCase for edit_number, which edits a 16-bit value in place of a text
// buffer. By default a field of one cell shows 3 and is ended by Enter. Here too the designated
// initializers depend on the order of the members.
struct NumberCase {
    const char* name;
    int width = 1;
    std::int16_t value = 3;
    bool start_empty = false;
    bool auto_exit = false;
    Keys keys;
    int result = 13;
    // Expected even when nothing was typed: the value stays as it was if the text is unchanged,
    // but becomes 0 if the field started empty.
    std::int16_t value_after = 0;
    const char* cells = "";
    int cursor = 0;
};

// The rows separate the value from its text. 12345 in two cells shows "12", yet Tab leaves 12345
// because nothing changed; End and Backspace make the text "1", and only then does the value
// become 1. In the row with the split number, Right and Ins turn "12" into "1 2"; Esc, Enter, Tab
// and Ctrl-Enter are refused until Del closes the gap, and the second Esc ends with 27.
const NumberCase kNumberCases[] = {
    {.name = "width 1, 7", .keys = {"7", kEnter}, .value_after = 7, .cells = "7"},
    {.name = "width 1, a sign alone is 0", .keys = {"-", kEnter}, .value_after = 0, .cells = "-"},
    {.name = "width 1, a letter is refused", .keys = {"a", kEnter}, .value_after = 3, .cells = "3"},
    {.name = "start empty, Esc at once", .width = 2, .value = 55, .start_empty = true, .keys = {keys::kEsc},
     .result = 27, .value_after = 0, .cells = "  "},
    {.name = "negative value shown and kept", .width = 5, .value = -123, .keys = {kEnter}, .value_after = -123,
     .cells = "-123 "},
    {.name = "last digit changed", .width = 5, .value = 42, .keys = {keys::kEnd, kBs, "7", kEnter},
     .value_after = 47, .cells = "47   ", .cursor = 2},
    {.name = "a cleared field is 0", .width = 2, .value = 9, .keys = {keys::kCtrlEnd, keys::kDown}, .result = -80,
     .value_after = 0, .cells = "  "},
    {.name = "beyond 16 bits saturates high", .width = 6, .start_empty = true, .keys = {"99999", kEnter},
     .value_after = 32767, .cells = "99999 ", .cursor = 5},
    {.name = "beyond 16 bits saturates low", .width = 6, .start_empty = true, .keys = {"-99999", kEnter},
     .value_after = -32768, .cells = "-99999", .cursor = 5},
    {.name = "a value wider than the field is kept unchanged", .width = 2, .value = 12345, .keys = {keys::kTab},
     .result = 9, .value_after = 12345, .cells = "12"},
    {.name = "a value wider than the field is cut by a change", .width = 2, .value = 12345,
     .keys = {keys::kEnd, kBs, kEnter}, .value_after = 1, .cells = "1 ", .cursor = 1},
    {.name = "1 blank 2 holds every ending key", .width = 3, .value = 12,
     .keys = {keys::kRight, keys::kIns, keys::kEsc, kEnter, keys::kTab, keys::kCtrlEnter, keys::kDel, keys::kEsc},
     .result = 27, .value_after = 12, .cells = "12 ", .cursor = 1},
    {.name = "auto exit", .width = 2, .start_empty = true, .auto_exit = true, .keys = {"42"}, .result = '2',
     .value_after = 42, .cells = "42", .cursor = 1},
};

// Follows the same steps as the text table, but every row must end by a key or by auto exit, so
// there is no expected kRunsOut.
TEST_F(FieldEditorTest, EditsNumbersByTheTable) {
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.name);
        boot();
        prepare_field(kRow, kColumn, c.width);
        const std::vector<std::uint8_t> before = video_memory();
        script(c.keys);
        std::int16_t value = c.value;
        int result = kRunsOut;
        try {
            result = edit_number(c.width, value, c.start_empty, c.auto_exit);
        } catch (const pc::ScriptExhausted&) {
            // Running out of keys is a failure here. The remaining checks are skipped, since value
            // and result would say nothing about a finished edit, and the next row boots afresh.
            ADD_FAILURE() << "the edit did not end";
            continue;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(pc::scripted().script_finished()) << "the edit ended early";
        EXPECT_EQ(value, c.value_after);
        // Reads the full width, so the row's string must include the blanks behind a short number:
        // "47   " for 47 in five cells.
        EXPECT_EQ(cells(kRow, kColumn, c.width), c.cells);
        EXPECT_EQ(stray_writes(before, kRow, kColumn, c.width), "");
        EXPECT_EQ(pc::shown_cursor().column, kColumn + c.cursor);
    }
}

TEST_F(FieldEditorTest, ANumberFieldOfNoCellsIsRefused) {
    // One snapshot serves both widths, because neither call may change the screen.
    const std::vector<std::uint8_t> before = video_memory();
    for (int width : {0, -5}) {
        std::int16_t value = 17;
        // -1 is none of the ending keys' values, so a caller can tell a refused field from an edit
        // that ended. No keys are queued, as the refusal has to come before any key is read.
        EXPECT_EQ(edit_number(width, value, false, false), -1);
        EXPECT_EQ(value, 17);
    }
    // A whole comparison rather than stray_writes(): with no field there are no character bytes to
    // exempt.
    EXPECT_EQ(video_memory(), before);
}

}  // namespace
