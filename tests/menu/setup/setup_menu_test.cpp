// The setup menu on the scripted machine: the list (where it stands, the
// letter rule with only the key's code counting, the bar's wrap-around,
// ignored keys), the master password in front of it with its log line,
// and the master password dialog, checked against DORMEK.DAT's bytes.
//
// The list's frame is at (8, 29), its entries at rows 9-21 from column 30,
// 23 cells wide; the colours are the default main menu's (text 0x17,
// highlight 0x71).
#include "menu/setup/setup_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/state/activity_log.h"
#include "tests/menu/setup/fixtures/setup_machine.h"

namespace {

using namespace setup_test;

constexpr int kFirstEntryRow = 9, kEntryColumn = 30, kEntries = 13;
constexpr std::uint8_t kText = 0x17, kHighlight = 0x71;

class SetupMenu : public SetupMachine {};

// The row the bar stands on, -1 when none (the list is not shown).
int bar_row() {
    int found = -1;
    for (int i = 0; i < kEntries; ++i) {
        const int row = kFirstEntryRow + i;
        if (pc::screen_attribute(row, kEntryColumn) == kHighlight && pc::screen_attribute(row, kEntryColumn + 22) == kHighlight)
            found = found == -1 ? row : -2;
    }
    return found;
}

TEST_F(SetupMenu, TheListItsBarAndWhichKeysDoWhat) {
    struct Case {
        const char* what;
        std::vector<pc::BiosKey> keys;
        int bar_entry;  // 0-based entry under the bar afterwards
    };
    const Case cases[] = {
        {"the bar starts on the first entry", {}, 0},
        {"Up on the first entry wraps to Zap", {keys::kUp}, 12},
        {"Down on the last entry wraps to Add", {keys::kUp, keys::kDown}, 0},
        {"Space moves down", {keys::kSpace, keys::kSpace}, 2},
        {"the character H is Up by its code", {pc::key_for_character('H')}, 12},
        {"a letter that starts no entry does nothing", {pc::key_for_character('q'), pc::key_for_character('Q')}, 0},
        {"keys the list has no use for do nothing", {keys::kLeft, keys::kTab, keys::kIns, keys::kF9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_file();
        for (const pc::BiosKey& k : c.keys) script().key(k);
        ASSERT_EQ(run(setup_menu), Ended::ScriptRanOut);
        EXPECT_EQ(text_at(8, 29, 15), "╓┤ Setup Menu ├");
        EXPECT_EQ(text_at(kFirstEntryRow, kEntryColumn, 20), "Add a menu selection");
        EXPECT_EQ(text_at(kFirstEntryRow + 12, kEntryColumn, 16), "Zap current menu");
        EXPECT_EQ(text_at(22, 29 + 23 / 2 - 4, 9), " F1=HELP ");  // at left + width / 2 - 4
        EXPECT_EQ(bar_row(), kFirstEntryRow + c.bar_entry) << pc::screen_text();
        EXPECT_EQ(pc::screen_attribute(kFirstEntryRow + (c.bar_entry + 1) % kEntries, kEntryColumn), kText);
    }
}

// A letter chooses at once, in either case, without moving the bar; F1 by
// its code (';') shows the list's help; Esc leaves.
TEST_F(SetupMenu, LettersChooseAtOnceAndEscLeaves) {
    use_file();
    script().key(pc::key_for_character('p'));
    ASSERT_EQ(run(setup_menu), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("Change Master Password")) << pc::screen_text();

    boot();
    use_file();
    script().key(pc::key_for_character(';'));
    ASSERT_EQ(run(setup_menu), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("System Operators Help")) << pc::screen_text();

    boot();
    use_file();
    // What lies under the list, its shadow and margins: rows 8-24, columns
    // 27-54 (the clock, drawn while the list waits, is outside it).
    const auto under_the_list = [] {
        std::string cells;
        for (int row = 8; row < 25; ++row) cells += pc::screen_row_bytes(row).substr(27, 28);
        return cells;
    };
    const std::string before = under_the_list();
    script().key(keys::kDown).key(keys::kEsc);
    ASSERT_EQ(run(setup_menu), Ended::Returned);
    EXPECT_EQ(under_the_list(), before) << "the list gave the screen back";
}

// The master password, typed in any case, lets the user in; anything else
// does not, and with extended logging says so in the log.
TEST_F(SetupMenu, TheMasterPasswordGuardsTheList) {
    struct Case {
        const char* what;
        const char* typed;  // then Enter, unless escape
        bool escape;
        bool extended;
        bool let_in;
    };
    const Case cases[] = {
        {"right, in lower case", "secret", false, true, true},
        {"one character missing", "secre", false, true, false},
        {"one character too many", "secrets", false, true, false},
        {"right, then Esc", "secret", true, true, false},
        {"wrong, without extended logging", "wrong", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        std::filesystem::remove("DORMEK.LOG");
        use_file([&](MenuFileHeader& h) {
            set_text(h.master_password, "SECRET");
            if (c.extended) extended_log_on(h);
        });
        script().type(c.typed).key(c.escape ? keys::kEsc : keys::kEnter);
        const Ended e = run(setup_menu);
        if (c.let_in) {
            EXPECT_EQ(e, Ended::ScriptRanOut);
            EXPECT_TRUE(screen_shows("Setup Menu"));
            EXPECT_TRUE(log_messages().empty());
        } else {
            EXPECT_EQ(e, Ended::Returned);
            EXPECT_FALSE(screen_shows("Setup Menu"));
            EXPECT_EQ(log_messages(), c.extended ? std::vector<std::string>{"-> SECURITY Password Failed: Setup Menu"}
                                                 : std::vector<std::string>{});
        }
    }
}

// The dialog writes the header alone: the nine password bytes change, and
// nothing else in the file.
TEST_F(SetupMenu, TheMasterPasswordDialogWritesTheHeaderOnly) {
    struct Case {
        const char* what;
        std::vector<pc::BiosKey> keys;
        const char* stored;  // master_password afterwards, all nine bytes
        bool written;
    };
    const std::vector<pc::BiosKey> type_new = {keys::kCtrlEnd, pc::key_for_character('n'), pc::key_for_character('e'),
                                               pc::key_for_character('w'), keys::kEnter};
    const Case cases[] = {
        {"Enter on the unchanged field keeps it", {keys::kEnter}, "OLDPASS\0", true},
        // Ctrl-End clears the whole field.
        {"a cleared field removes it", {keys::kCtrlEnd, keys::kEnter}, "\0\0\0\0\0\0\0\0", true},
        {"a new one is stored in capitals", type_new, "NEW\0\0\0\0\0", true},
        {"an arrow goes on editing", {pc::key_for_character('x'), keys::kDown, keys::kEnter}, "XLDPASS\0", true},
        {"Esc changes nothing", {pc::key_for_character('z'), keys::kEsc}, "OLDPASS\0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_file([](MenuFileHeader& h) { set_text(h.master_password, "OLDPASS"); });
        const std::string before = file();
        for (const pc::BiosKey& k : c.keys) script().key(k);
        ASSERT_EQ(run(change_master_password), Ended::Returned);
        const std::string now = file();
        EXPECT_EQ(std::string(header_in(now).master_password, 9), std::string(c.stored, 9));
        for (std::size_t at : changed_bytes(before, now)) {
            EXPECT_GE(at, offsetof(MenuFileHeader, master_password)) << "byte " << at;
            EXPECT_LT(at, offsetof(MenuFileHeader, master_password) + 9) << "byte " << at;
        }
        if (!c.written) {
            EXPECT_EQ(now, before);
        }
    }
}

// With extended logging, the action's line is written before it runs,
// whether or not anything changes; and the new password is asked at once.
TEST_F(SetupMenu, APasswordSetIsAskedAtTheNextVisitAndTheLogLineComesFirst) {
    use_file(extended_log_on);
    script().key(pc::key_for_character('P')).key(keys::kEsc);  // into the dialog, and out unchanged
    script().key(pc::key_for_character('P')).key(keys::kCtrlEnd).type("abc").key(keys::kEnter);
    script().key(keys::kEsc);  // leave the list
    ASSERT_EQ(run(setup_menu), Ended::Returned);
    EXPECT_EQ(log_messages(), (std::vector<std::string>{"-> Changed Master Password", "-> Changed Master Password"}));
    EXPECT_EQ(std::string(header_in(file()).master_password), "ABC");

    script().type("abc").key(keys::kEnter);
    EXPECT_EQ(run(setup_menu), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("Setup Menu"));
}

}  // namespace
