// The message boxes and prompts on the scripted machine: where the boxes
// stand and what they show, which keys answer them, how type-ahead is taken,
// and what is left when no window can be opened. A call whose script runs
// out is stopped inside its wait (ScriptExhausted), so the open box can be
// read. Colours are the slots' values before any menu is read: title 0x3E,
// text 0x31, frame 0x3B, prompt 0x3F; frame set 0 (corners D6 B7 D3 BD,
// vertical BA).
#include "menu/screen/message_boxes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "fixtures/prompt_machine.h"
#include "pc/bios_keys.h"

namespace {

using prompt_test::bytes_at;
using prompt_test::capture;
using prompt_test::cells_changed;
using prompt_test::cursor_moved;
using prompt_test::Screen;
namespace keys = pc::keys;

// In these attribute bytes the high nibble is the background and the low nibble the foreground.
// All four share background 3, so a cell painted from the wrong slot differs in its low nibble
// alone.
constexpr std::uint8_t kTitle = 0x3E, kText = 0x31, kFrame = 0x3B, kPrompt = 0x3F;

// The helpers read cells straight from the screen, so they work after ScriptExhausted has left a
// box open. They take a `what` text because the tests loop over tables and a bare failure would
// not say which case broke.
class MessageBoxes : public prompt_test::PromptMachine {
protected:
    // The corners of frame set 0 and the verticals of the first inner row, in the frame colour.
    static void expect_frame(int top, int left, int bottom, int right, const std::string& what) {
        // These boxes are three rows high, so row top + 1 is the single inner row and both
        // verticals are checked there.
        const struct {
            int row, column;
            std::uint8_t character;
        } cells[] = {{top, left, 0xD6},       {top, right, 0xB7},       {bottom, left, 0xD3},
                     {bottom, right, 0xBD},   {top + 1, left, 0xBA},   {top + 1, right, 0xBA}};
        for (const auto& c : cells) {
            EXPECT_EQ(pc::screen_char(c.row, c.column), c.character) << what << " at " << c.row << "," << c.column;
            EXPECT_EQ(pc::screen_attribute(c.row, c.column), kFrame) << what << " at " << c.row << "," << c.column;
        }
    }
    static void expect_text(int row, int column, const std::string& text, std::uint8_t attribute,
                            const std::string& what) {
        // The characters are compared as one string, so a failure prints the whole text, while the
        // attributes are compared cell by cell to name the column.
        EXPECT_EQ(bytes_at(row, column, static_cast<int>(text.size())), text) << what;
        for (int i = 0; i < static_cast<int>(text.size()); ++i)
            EXPECT_EQ(pc::screen_attribute(row, column + i), attribute) << what << " column " << column + i;
    }
    // Fills all six window slots with small windows in the top-left corner.
    static void use_every_window() {
        // All six windows take the same rectangle, rows 0-2 and columns 2-8, which is clear of the
        // rows where the boxes under test write. A failed ASSERT leaves this helper alone, not the
        // test that called it.
        for (int i = 0; i < kWindowSlots; ++i) ASSERT_NE(open_window(0, 2, 2, 8, nullptr, kTitle, kFrame, 0), -1);
        // A seventh window must be refused, which proves that the function under test will find no
        // free slot.
        ASSERT_EQ(open_window(0, 2, 2, 8, nullptr, kTitle, kFrame, 0), -1);
    }
};

TEST_F(MessageBoxes, CentredBoxesStandOnRowsEightToTenAroundTheirText) {
    struct Case {
        bool question;
        const char* title;
        std::string text;
        // The division rounds down: 24 characters give 28 and 28 + 24 + 4 = 56, while 17 give 63 /
        // 2 = 31 and 52.
        int left, right;  // (80 - L) / 2 and left + L + 4
    };
    // Each title here is no longer than its text, because a longer one is refused. The
    // 66-character text gives a box almost as wide as the screen, columns 7 to 77.
    const Case cases[] = {
        {false, " Error ", "Out of Environment Space", 28, 56},
        {false, "", "x", 39, 44},
        {false, " Error ", std::string(66, 'w'), 7, 77},
        {true, " Confirm ", "Delete this menu?", 31, 52},
    };
    for (const auto& c : cases) {
        const std::string what = c.text;
        // Each case runs twice, since the first run ends with its box still open. `before` comes
        // from the first boot and is compared after the second, which relies on both boots leaving
        // the same screen.
        boot();
        const Screen before = capture();
        auto call = [&] { return c.question ? ask_yes_no(c.title, c.text.c_str()) : message_box(c.title, c.text.c_str()); };
        EXPECT_THROW(call(), pc::ScriptExhausted) << what;  // stopped while the box waits
        expect_frame(8, c.left, 10, c.right, what);
        // A cell takes two bytes, the character first, hence the factor 2. The neighbours on both
        // sides must be unchanged, which shows that the box is no wider than its frame.
        EXPECT_EQ(pc::screen_char(8, c.left - 1), before.cells[(8 * 80 + c.left - 1) * 2]) << what;
        EXPECT_EQ(pc::screen_char(8, c.right + 1), before.cells[(8 * 80 + c.right + 1) * 2]) << what;
        // The inner row is frame, one blank, text, two blanks, frame. With left 28 and 24
        // characters that is a blank at 29, text at 30-53, blanks at 54-55 and the frame at 56.
        expect_text(9, c.left + 1, " ", kText, what);
        expect_text(9, c.left + 2, c.text, kPrompt, what);
        expect_text(9, c.left + 2 + static_cast<int>(c.text.size()), "  ", kText, what);
        if (*c.title != '\0') expect_text(8, c.left + 2, c.title, kTitle, what);

        boot();
        script().type(c.question ? "y" : "k");
        // A question gives the capital letter even for a small y; a message box gives 0 whatever
        // key ended it.
        EXPECT_EQ(call(), c.question ? 'Y' : 0) << what;
        EXPECT_EQ(cells_changed(before), "") << what << ": the screen is given back";
    }
}

TEST_F(MessageBoxes, ATextTooLongForTheScreenIsShownCutToSeventyOneCharacters) {
    // 71 is the longest text that fits: left is (80 - 71) / 2 = 4 and right 4 + 71 + 4 = 79, the
    // last column. One character more would put the right side at 80.
    const std::string text = std::string(71, 'L') + "overflow";
    EXPECT_THROW(message_box(" Error ", text.c_str()), pc::ScriptExhausted);
    expect_frame(8, 4, 10, 79, "cut text");
    expect_text(9, 6, std::string(71, 'L'), kPrompt, "cut text");
    expect_text(9, 77, "  ", kText, "cut text");
}

TEST_F(MessageBoxes, ATitleLongerThanTheTextIsRefusedBeforeAnythingIsDrawn) {
    struct Case {
        const char* name;
        std::function<int()> call;
    };
    // A null text counts as length 0, so any title that is not empty is longer than it. The
    // refusal value -1 cannot be mistaken for 0, 'Y' or 'N'.
    const Case cases[] = {
        {"empty text", [] { return message_box(" Error ", ""); }},
        {"one character longer", [] { return message_box("abc", "ab"); }},
        {"null text", [] { return message_box(" Error ", nullptr); }},
        {"question", [] { return ask_yes_no(" Long title ", "Sure?"); }},
    };
    for (const auto& c : cases) {
        boot();
        const Screen before = capture();
        // Nothing is scripted: a box that waited would run out of script.
        EXPECT_EQ(c.call(), -1) << c.name;
        EXPECT_EQ(cells_changed(before), "") << c.name;
        EXPECT_EQ(cursor_moved(before), "") << c.name;
    }
    // As long as the text is enough.
    EXPECT_THROW(message_box("ab", "ab"), pc::ScriptExhausted);
}

TEST_F(MessageBoxes, OnlyYesAndNoAnswerAQuestion) {
    struct Case {
        const char* name;
        // The steps are queued on a freshly booted machine, so a case cannot inherit keys that an
        // earlier one left unread.
        std::function<void(pc::ScriptedBackend&)> steps;
        int answer;
    };
    const Case cases[] = {
        {"Enter, Esc and the arrows change nothing",
         [](pc::ScriptedBackend& s) {
             s.key(keys::kEnter).key(keys::kEsc).key(keys::kUp).key(keys::kDown).key(keys::kLeft).key(keys::kRight);
             s.type("y");
         },
         'Y'},
        {"capital Y", [](pc::ScriptedBackend& s) { s.type("Y"); }, 'Y'},
        {"n", [](pc::ScriptedBackend& s) { s.type("n"); }, 'N'},
        {"other letters, digits, blanks and function keys change nothing",
         [](pc::ScriptedBackend& s) { s.type("x1 ").key(keys::kF1).key(keys::kCtrlC).type("N"); }, 'N'},
        // Extended keys whose scan codes are the codes of y and Y are no answer.
        {"Alt-2 (scan code 0x79) and Shift-F6 (0x59)",
         [](pc::ScriptedBackend& s) { s.key({0x79, 0}).key({0x59, 0}).type("n"); }, 'N'},
        {"left button", [](pc::ScriptedBackend& s) { s.mouse_click(0); }, 'Y'},
        {"right button", [](pc::ScriptedBackend& s) { s.mouse_click(1); }, 'N'},
        {"motion changes nothing",
         [](pc::ScriptedBackend& s) {
             // Twelve moves in one direction cover motion that adds up, not just a single small
             // step.
             for (int i = 0; i < 12; ++i) s.mouse_move(0, 1);
             s.mouse_click(1);
         },
         'N'},
    };
    for (const auto& c : cases) {
        boot();
        // The mouse is enabled before the capture, so whatever that does to the screen already
        // belongs to `before`.
        enable_mouse();
        const Screen before = capture();
        c.steps(script());
        EXPECT_EQ(ask_yes_no(" Quit ", "Return to DOS?"), c.answer) << c.name;
        // The answer alone would not prove that the earlier keys were ignored: had Ctrl-C meant
        // no, its case would still give 'N'. Unread steps in the script reveal such an early
        // answer.
        EXPECT_TRUE(script().script_finished()) << c.name << ": every step before the answer was read";
        EXPECT_EQ(cells_changed(before), "") << c.name;
    }
}

TEST_F(MessageBoxes, ConfirmDeleteShowsTheSelectionAndWaitsForYesOrNo) {
    const Screen before = capture();
    EXPECT_THROW(confirm_delete("Word Processor"), pc::ScriptExhausted);
    // This box has a fixed width. The prompt fills columns 12-19, so the description starts at 20
    // and its 14 characters end at 33.
    expect_frame(8, 10, 10, 70, "confirm_delete");
    expect_text(8, 12, " Delete This Selection? ", kTitle, "title");
    expect_text(9, 12, "YES/NO: ", kPrompt, "prompt");
    expect_text(9, 20, "Word Processor", kTitle, "description");
    expect_text(9, 34, " ", kText, "after the description");

    boot();
    script().key(keys::kEnter).key(keys::kEsc).type("n");
    EXPECT_EQ(confirm_delete("Word Processor"), 'N');
    EXPECT_TRUE(script().script_finished());
    EXPECT_EQ(cells_changed(before), "");
}

TEST_F(MessageBoxes, ConfirmDeleteShowsAtMostTheFortyCharactersOfADescription) {
    // A damaged record: the description fills its 41 bytes without a NUL.
    char description[41];
    // The memset covers the last byte too, so code looking for a NUL would run past the array.
    // Forty characters fill columns 20-59, and column 60 must be blank again.
    std::memset(description, 'D', sizeof description);
    EXPECT_THROW(confirm_delete(description), pc::ScriptExhausted);
    expect_text(9, 20, std::string(40, 'D'), kTitle, "description");
    expect_text(9, 60, " ", kText, "past the description");
}

TEST_F(MessageBoxes, ConfirmDeleteOfNoSelectionAnswersNoUnasked) {
    const Screen before = capture();
    // The scripted Y is a trap: a call that did ask would return 'Y' and finish the script.
    script().type("Y");
    EXPECT_EQ(confirm_delete(nullptr), 'N');
    EXPECT_EQ(cells_changed(before), "");
    EXPECT_EQ(cursor_moved(before), "");
    EXPECT_FALSE(script().script_finished()) << "no key was read";
}

TEST_F(MessageBoxes, TypeAheadEndsAMessageBoxButNotThePauseBox) {
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        bool b_still_waiting;  // "b" of the type-ahead "ab" is left in the buffer
    };
    const Case cases[] = {
        {"message_box takes the first key typed ahead", [] { return message_box(" Error ", "Disk full"); }, 0, true},
        {"the plain wait takes it too", [] { return wait_key_box(false); }, 'a', true},
        {"the pause box discards it and waits for a new key", [] { return wait_key_box(true); }, 'z', false},
    };
    for (const auto& c : cases) {
        boot();
        // The two sources differ in time: "ab" is in the buffer before the call, while the
        // scripted z arrives when the call waits. That is why the pause box can discard the first
        // and still receive the second.
        type_ahead_now("ab");
        script().type("z");
        EXPECT_EQ(c.call(), c.result) << c.name;
        std::uint16_t code = 0;
        if (c.b_still_waiting) {
            // poll_key returns 0 when it hands over a key and puts the code in its argument.
            // Finding b shows that the call took a and nothing more.
            EXPECT_EQ(poll_key(code), 0) << c.name;
            EXPECT_EQ(code, 'b') << c.name;
            EXPECT_FALSE(script().script_finished()) << c.name << ": the call did not wait for z";
        } else {
            EXPECT_TRUE(script().script_finished()) << c.name;
            EXPECT_EQ(key_waiting(), 0) << c.name;
        }
    }
}

TEST_F(MessageBoxes, ThePauseBoxStandsInTheLowerRightCorner) {
    const Screen before = capture();
    EXPECT_THROW(wait_key_box(true), pc::ScriptExhausted);
    // The layout is that of the other boxes: the text of 36 characters starts at left + 2, and 37
    // + 36 + 4 gives the right side, 77.
    expect_frame(21, 37, 23, 77, "pause box");
    expect_text(21, 39, " The Dormek Menu ", kTitle, "title");
    expect_text(22, 38, " ", kText, "margin");
    expect_text(22, 39, "Press any key to return to menu. . .", kPrompt, "text");

    boot();
    script().type("k");
    EXPECT_EQ(wait_key_box(true), 'k');
    EXPECT_EQ(cells_changed(before), "");
}

TEST_F(MessageBoxes, TheWaitReturnsTheCodeOfWhateverEndedIt) {
    struct Case {
        const char* name;
        std::function<void(pc::ScriptedBackend&)> steps;
        int code;
    };
    // Scan codes and characters share one range of results: Up gives 0x48, which is also 'H', and
    // the left button gives the same 'Y' as a typed capital. A caller cannot tell them apart.
    const Case cases[] = {
        {"a character", [](pc::ScriptedBackend& s) { s.type("q"); }, 'q'},
        {"Esc", [](pc::ScriptedBackend& s) { s.key(keys::kEsc); }, 27},
        {"an extended key gives its scan code", [](pc::ScriptedBackend& s) { s.key(keys::kF5); }, 0x3F},
        {"Up", [](pc::ScriptedBackend& s) { s.key(keys::kUp); }, 0x48},
        {"left button", [](pc::ScriptedBackend& s) { s.mouse_click(0); }, 'Y'},
        {"right button", [](pc::ScriptedBackend& s) { s.mouse_click(1); }, 'N'},
        {"motion does not end it",
         [](pc::ScriptedBackend& s) { s.mouse_move(1, 0).mouse_move(0, 1).mouse_move(0, 1).type("k"); }, 'k'},
    };
    // Both forms must end on the same input and leave the screen unchanged, although just one of
    // them opens a window.
    for (const bool box : {false, true}) {
        for (const auto& c : cases) {
            boot();
            enable_mouse();
            const Screen before = capture();
            c.steps(script());
            EXPECT_EQ(wait_key_box(box), c.code) << c.name << (box ? " (box)" : "");
            EXPECT_TRUE(script().script_finished()) << c.name;
            EXPECT_EQ(cells_changed(before), "") << c.name;
        }
    }
}

TEST_F(MessageBoxes, WithoutAWindowTheTextIsWrittenAnywayAndStays) {
    struct Case {
        const char* name;
        std::function<int()> call;
        int row, column;
        std::string text;
    };
    const Case cases[] = {
        {"message_box", [] { return message_box(" Error ", "Out of Environment Space"); }, 9, 30,
         "Out of Environment Space"},
        {"pause box", [] { return wait_key_box(true); }, 22, 39, "Press any key to return to menu. . ."},
    };
    for (const auto& c : cases) {
        boot();
        use_every_window();
        // The expected screen is the one before the call with the text written into it, characters
        // in even bytes and attributes in odd ones. The text stands where the box would have shown
        // it: column 30 is 28 + 2.
        Screen expected = capture();
        for (int i = 0; i < static_cast<int>(c.text.size()); ++i) {
            const std::size_t cell = static_cast<std::size_t>((c.row * 80 + c.column + i) * 2);
            expected.cells[cell] = static_cast<std::uint8_t>(c.text[static_cast<std::size_t>(i)]);
            expected.cells[cell + 1] = kPrompt;
        }
        script().type("k");
        // The name is compared as a std::string, because == on two char pointers would compare
        // addresses.
        EXPECT_EQ(c.call(), c.name == std::string("message_box") ? 0 : 'k') << c.name;
        EXPECT_TRUE(script().script_finished()) << c.name << ": the wait happened";
        EXPECT_EQ(cells_changed(expected), "") << c.name << ": only the text, no frame";
    }
}

}  // namespace
