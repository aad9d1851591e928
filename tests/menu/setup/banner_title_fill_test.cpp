// The banner, title and fill string dialogs on the scripted machine: what
// each stores and where in DORMEK.DAT (as typed, trailing blanks kept,
// nothing else written, the other menu untouched), Esc writing nothing
// while the setup menu's log line stays, the fill string's 19 characters,
// and a failing write ending the program with its message and the file as
// it was.
#include "menu/setup/banner_title_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/setup/setup_menu.h"
#include "tests/menu/data/fixtures/menu_machine.h"
#include "tests/menu/setup/fixtures/setup_machine.h"

namespace {

using namespace setup_test;

class Dialogs : public SetupMachine {};

struct Dialog {
    const char* name;
    void (*run)();
    char setup_letter;
    const char* log_line;
    std::size_t offset;  // of the text in the file
    std::size_t size;    // the field's bytes, NUL included
    const char* failure;
};

const Dialog kDialogs[] = {
    {"billboard", edit_billboard, 'B', "-> Changed Billboard", offsetof(MenuFileHeader, billboard), 51,
     "Error Updating menu header!"},
    {"title", change_title, 'T', "-> Changed Menu Title", sizeof(MenuFileHeader) + offsetof(MenuRecord, title), 16,
     "Error updating menu file, aborting..."},
    {"fill string", edit_fill_string, 'F', "-> Changed Fill String",
     sizeof(MenuFileHeader) + offsetof(MenuRecord, fill_string), 20, "Error updating menu file, aborting..."},
};

// The text and its NUL go into the field as the file's writers store them;
// the bytes behind the NUL stay as they were (canaries in the field's last
// bytes show it).
TEST_F(Dialogs, EnterStoresTheTextAsTypedAndWritesOnlyIt) {
    for (const Dialog& d : kDialogs) {
        SCOPED_TRACE(d.name);
        boot();
        use_file();
        {
            std::string bytes = file();
            for (std::size_t i = 13; i + 1 < d.size; ++i) bytes[d.offset + i] = static_cast<char>('a' + i % 26);
            std::ofstream("DORMEK.DAT", std::ios::binary | std::ios::trunc) << bytes;
            load_header();
            ASSERT_EQ(read_menu(0), 0);
        }
        const std::string before = file();
        script().key(keys::kCtrlEnd).type("Mixed Case  ").key(keys::kEnter);
        ASSERT_EQ(run(d.run), Ended::Returned);
        const std::string now = file();
        const std::string expected = std::string("Mixed Case  ") + '\0' + before.substr(d.offset + 13, d.size - 13);
        EXPECT_EQ(now.substr(d.offset, d.size), expected);
        for (std::size_t at : changed_bytes(before, now)) {
            EXPECT_GE(at, d.offset) << "byte " << at;
            EXPECT_LT(at, d.offset + d.size) << "byte " << at;
        }
    }
}

TEST_F(Dialogs, TheNewBannerIsOnTheScreenAtOnce) {
    use_file();
    script().key(keys::kCtrlEnd).type("HELLO").key(keys::kEnter);
    ASSERT_EQ(run(edit_billboard), Ended::Returned);
    EXPECT_EQ(text_at(3, (80 - 5) / 2, 5), "HELLO");
}

// Esc stores and writes nothing; the setup menu's line is in the log all
// the same, since it is written before the action runs.
TEST_F(Dialogs, EscWritesNothingButTheSetupLogLineStays) {
    for (const Dialog& d : kDialogs) {
        SCOPED_TRACE(d.name);
        boot();
        std::filesystem::remove("DORMEK.LOG");
        use_file(extended_log_on);
        const std::string before = file();
        script().key(pc::key_for_character(static_cast<std::uint8_t>(d.setup_letter)));
        script().type("changed").key(keys::kEsc).key(keys::kEsc);
        ASSERT_EQ(run(setup_menu), Ended::Returned);
        EXPECT_EQ(file(), before);
        EXPECT_EQ(log_messages(), std::vector<std::string>{d.log_line});
    }
}

TEST_F(Dialogs, AFillStringTakesNineteenCharacters) {
    use_file();
    script().key(keys::kCtrlEnd).type("ABCDEFGHIJKLMNOPQRST").key(keys::kEnter);
    ASSERT_EQ(run(edit_fill_string), Ended::Returned);
    // A full field takes no more characters: the 20th is dropped.
    EXPECT_EQ(std::string(record_in(file(), 0).fill_string), "ABCDEFGHIJKLMNOPQRS");
}

TEST_F(Dialogs, ATitleChangesThisMenuOnly) {
    use_file();
    const std::string other = record_bytes(file(), 1);
    script().key(keys::kCtrlEnd).type("SUB").key(keys::kEnter);
    ASSERT_EQ(run(change_title), Ended::Returned);
    EXPECT_EQ(std::string(record_in(file(), 0).title), "SUB");
    EXPECT_EQ(record_bytes(file(), 1), other);
}

// A file that cannot be written: the dialog's message, then the end with
// 255, and the file as it was. The master password dialog ends the same way.
TEST_F(Dialogs, AFailingWriteEndsTheProgramWithItsMessage) {
    struct Case {
        const char* name;
        void (*run)();
        const char* failure;
    };
    std::vector<Case> cases;
    for (const Dialog& d : kDialogs) cases.push_back({d.name, d.run, d.failure});
    cases.push_back({"master password", change_master_password, "Error Updating menu header!"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool dismissed : {false, true}) {
            boot();
            use_file();
            const std::string before = file();
            {
                menu_test::RestrictedFile read_only((std::filesystem::current_path() / "DORMEK.DAT").string());
                script().key(keys::kCtrlEnd).type("x").key(keys::kEnter);
                if (dismissed) script().key(keys::kEnter);
                const Ended e = run(c.run);
                if (dismissed) {
                    EXPECT_EQ(e, Ended::Exit255);
                } else {
                    // The box, waiting for its key.
                    EXPECT_EQ(e, Ended::ScriptRanOut);
                    EXPECT_TRUE(screen_shows(c.failure)) << pc::screen_text();
                    EXPECT_TRUE(screen_shows(" Error "));
                }
            }
            EXPECT_EQ(file(), before);
        }
    }
}

}  // namespace
