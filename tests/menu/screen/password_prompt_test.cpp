// password_prompt on the scripted machine: which typed texts and ending keys
// let the user through, what the window shows while the password is typed
// (an X per character, never the character), and that the screen and the
// cursor are given back. Positions are (row, column) on the 80 x 25 screen;
// colours are the slots' values before any menu is read (title 0x3E, frame
// 0x3B, input 0x7B, text 0x31).
#include "menu/runtime/program_state.h"
#include "menu/screen/password_prompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "pc/bios_keys.h"
#include "pc/machine.h"
#include "pc/screen_view.h"
#include "pc/scripted_backend.h"
#include "tests/support/screen_snapshot.h"

namespace {

namespace keys = pc::keys;

class PasswordPrompt : public testing::Test {
protected:
    void SetUp() override {
        pc::boot_scripted(pc::MachineProfile{});
        reset_menu_program();
        init_video();
        // A plain screen, so that any letter the prompt left or showed stands out.
        fill_rect(0, 0, 25, 80, '.', 0x07);
        cursor_on();
    }
    void TearDown() override {
        reset_menu_program();
        pc::shutdown();
    }
    static pc::ScriptedBackend& script() { return pc::scripted(); }
};

// The stored password as it sits in a record: 9 bytes, NUL-padded, and
// without any NUL when the text fills all nine (a damaged record).
struct StoredPassword {
    char bytes[9] = {};
    explicit StoredPassword(const std::string& text) { std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 9)); }
};

TEST_F(PasswordPrompt, AcceptsOnlyTheStoredTextConfirmed) {
    using Steps = std::function<void(pc::ScriptedBackend&)>;
    struct Case {
        const char* name;
        const char* stored;
        Steps steps;
        int result;
    };
    const Case cases[] = {
        {"typed in lower case", "SECRET", [](auto& s) { s.type("secret").key(keys::kEnter); }, 0},
        {"Ctrl-Enter confirms too", "SECRET", [](auto& s) { s.type("SECRET").key(keys::kCtrlEnter); }, 0},
        {"one character missing", "SECRET", [](auto& s) { s.type("secre").key(keys::kEnter); }, -1},
        {"one character added", "SECRET", [](auto& s) { s.type("secrets").key(keys::kEnter); }, -1},
        {"right, then Esc", "SECRET", [](auto& s) { s.type("secret").key(keys::kEsc); }, -1},
        {"nothing typed", "SECRET", [](auto& s) { s.key(keys::kEnter); }, -1},
        {"trailing blanks do not count", "AB", [](auto& s) { s.type("ab  ").key(keys::kEnter); }, 0},
        {"a blank inside counts", "AB", [](auto& s) { s.type("a b").key(keys::kEnter); }, -1},
        {"Backspace at the end takes a character back", "SECRET",
         [](auto& s) { s.type("secrex").key(keys::kBackspace).type("t").key(keys::kEnter); }, 0},
        // Without the fresh start the field would hold ABSECRET.
        {"an arrow starts the field again, empty", "SECRET",
         [](auto& s) { s.type("ab").key(keys::kDown).type("secret").key(keys::kEnter); }, 0},
        {"Tab starts it again too", "AB", [](auto& s) { s.type("xy").key(keys::kTab).type("ab").key(keys::kEnter); }, 0},
        {"eight characters, the longest", "ABCDEFGH", [](auto& s) { s.type("abcdefgh").key(keys::kEnter); }, 0},
        {"a ninth character is not taken", "ABCDEFGH", [](auto& s) { s.type("abcdefghi").key(keys::kEnter); }, 0},
        {"a damaged record without its NUL never matches", "ABCDEFGHI",
         [](auto& s) { s.type("abcdefgh").key(keys::kEnter); }, -1},
    };
    for (const auto& c : cases) {
        SetUp();
        StoredPassword stored(c.stored);
        c.steps(script());
        EXPECT_EQ(password_prompt(stored.bytes), c.result) << c.name;
        EXPECT_TRUE(script().script_finished()) << c.name;
        TearDown();
    }
}

TEST_F(PasswordPrompt, ShowsAnXForEveryCharacterAndNeverTheCharacter) {
    StoredPassword stored("SECRET");
    script().type("sEc");
    EXPECT_THROW(password_prompt(stored.bytes), pc::ScriptExhausted);

    // The window: rows 8-10, columns 33-48, titled, frame set 0.
    EXPECT_EQ(pc::screen_char(8, 33), 0xD6);
    EXPECT_EQ(pc::screen_char(10, 48), 0xBD);
    EXPECT_NE(pc::screen_row_text(8).find("┤ Password ├"), std::string::npos) << pc::screen_row_text(8);
    // The field: eight cells from (9, 37) in the input colour, three Xs typed.
    std::string field;
    for (int col = 37; col < 45; ++col) {
        field += static_cast<char>(pc::screen_char(9, col));
        EXPECT_EQ(pc::screen_attribute(9, col), 0x7B) << "column " << col;
    }
    EXPECT_EQ(field, "XXX     ");
    const std::string screen = pc::screen_text();
    // " Password " has an s of its own; no other letter typed shows anywhere.
    for (char letter : std::string("SEeCc")) EXPECT_EQ(screen.find(letter), std::string::npos) << letter;
    const pc::ShownCursor cursor = pc::shown_cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.row, 9);
    EXPECT_EQ(cursor.column, 40);
}

TEST_F(PasswordPrompt, GivesTheScreenBackAndHidesTheCursor) {
    const std::vector<std::uint8_t> before = test_support::snapshot_screen().cells;
    StoredPassword stored("SECRET");
    script().type("secret").key(keys::kEnter);
    ASSERT_EQ(password_prompt(stored.bytes), 0);
    EXPECT_EQ(before, test_support::snapshot_screen().cells);
    EXPECT_FALSE(pc::shown_cursor().visible);
    for (auto* slot : window_slots) EXPECT_EQ(slot, nullptr) << "a window was left open";
}

}  // namespace
