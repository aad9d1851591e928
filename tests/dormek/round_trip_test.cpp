// The text form's round trips over menu files the system writes: a text
// taken back gives every field up to its terminator and every number and
// flag of the file it came from, and written again it is the same text.
// Fields are compared through the layout's structs directly, not through
// the field tables under test (16-bit fields as int values: the structs are
// packed).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dormek/menu_binary.h"
#include "dormek/menu_document.h"
#include "dormek/menu_text_reader.h"
#include "dormek/menu_text_writer.h"
#include "tests/dormek/system_menu_file.h"

namespace {

std::string export_text(const std::string& bytes) {
    MenuDocument document;
    EXPECT_EQ(read_menu_file(bytes, document), 0);
    return write_menu_text(document);
}

std::string import_bytes(const std::string& text) {
    MenuDocument document;
    std::vector<std::string> messages;
    const int status = read_menu_text(text, "menu.toml", document, messages);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(messages);
    return status == 0 ? menu_file_bytes(document) : std::string();
}

MenuFileHeader header_of(const std::string& bytes) {
    MenuFileHeader h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    return h;
}

MenuRecord record_of(const std::string& bytes, int n) {
    MenuRecord r{};
    std::memcpy(&r, bytes.data() + sizeof(MenuFileHeader) + static_cast<std::size_t>(n) * sizeof r, sizeof r);
    return r;
}

void expect_same_header(const MenuFileHeader& got, const MenuFileHeader& want) {
    EXPECT_STREQ(got.billboard, want.billboard);
    EXPECT_EQ(got.log_enabled, want.log_enabled);
    EXPECT_STREQ(got.master_password, want.master_password);
    EXPECT_EQ(got.blank_minutes, want.blank_minutes);
    EXPECT_EQ(got.clock_mode, want.clock_mode);
    EXPECT_EQ(got.mouse_sensitivity, want.mouse_sensitivity);
    EXPECT_EQ(int{got.extended_log}, int{want.extended_log});
    EXPECT_STREQ(got.editor_name, want.editor_name);
    EXPECT_EQ(int{got.reserved}, int{want.reserved});
    EXPECT_EQ(got.time_on_banner, want.time_on_banner);
    EXPECT_EQ(got.frame_style, want.frame_style);
    EXPECT_EQ(int{got.menu_count}, int{want.menu_count});
}

void expect_same_menu(const MenuRecord& got, const MenuRecord& want) {
    EXPECT_STREQ(got.title, want.title);
    EXPECT_EQ(int{got.deleted_mark}, int{want.deleted_mark});
    EXPECT_EQ(int{got.menu_number}, int{want.menu_number});
    EXPECT_STREQ(got.fill_string, want.fill_string);
    // Bytes 22 to 31: the shadow switch, the background character and the
    // eight colours.
    EXPECT_EQ(std::memcmp(&got.shadow_flag, &want.shadow_flag, 10), 0);
    ASSERT_EQ(int{got.selection_count}, int{want.selection_count});
    for (int i = 0; i < want.selection_count; ++i) {
        SCOPED_TRACE("selection " + std::to_string(i));
        EXPECT_STREQ(got.description[i], want.description[i]);
        EXPECT_STREQ(got.file_name[i], want.file_name[i]);
        EXPECT_STREQ(got.program_path[i], want.program_path[i]);
        EXPECT_STREQ(got.working_directory[i], want.working_directory[i]);
        EXPECT_STREQ(got.command_line[i], want.command_line[i]);
        EXPECT_STREQ(got.password[i], want.password[i]);
        EXPECT_EQ(got.prompt_command_line[i], want.prompt_command_line[i]);
        EXPECT_EQ(got.pause_on_return[i], want.pause_on_return[i]);
        EXPECT_EQ(int{got.kind[i]}, int{want.kind[i]});
    }
}

struct Source {
    const char* name;
    std::string bytes;
    int menus;  // in use
};

std::vector<Source> sources() {
    return {{"a menu file in use", dormek_test::system_menu_file(), 4},
            {"a first start's file", dormek_test::first_start_menu_file(), 1}};
}

TEST(RoundTrip, ATextTakenBackHoldsEveryFieldAndNumberOfItsFile) {
    for (const Source& source : sources()) {
        SCOPED_TRACE(source.name);
        const std::string back = import_bytes(export_text(source.bytes));
        // The menus in use and nothing more: the free record is not part of
        // the text, so the new file counts only the menus.
        ASSERT_EQ(back.size(), sizeof(MenuFileHeader) + source.menus * sizeof(MenuRecord));
        expect_same_header(header_of(back), header_of(source.bytes));
        EXPECT_EQ(header_of(back).record_count, source.menus);
        for (int n = 0; n < source.menus; ++n) {
            SCOPED_TRACE("menu " + std::to_string(n));
            expect_same_menu(record_of(back, n), record_of(source.bytes, n));
        }
    }
}

TEST(RoundTrip, ATextTakenBackAndWrittenAgainIsTheSameText) {
    for (const Source& source : sources()) {
        SCOPED_TRACE(source.name);
        const std::string text = export_text(source.bytes);
        EXPECT_EQ(export_text(import_bytes(text)), text);
    }
}

// What the text shows: the characters the screen shows for the code page
// 437 bytes, kinds as words, a link as the number of its menu, the byte-0
// background character as a number; and nothing of what comes after a
// terminator, of the old selections beyond the count or of the free record.
TEST(RoundTrip, TheTextShowsWhatTheMenuShowsAndNothingElse) {
    const std::string text = export_text(dormek_test::system_menu_file());
    for (const char* line : {
             "billboard = \"* Ann's menus é ══ *\"\n",
             "clock_mode = '24-hour'\n",
             "extended_log = true\n",
             "description = 'Café chess'\n",
             "fill_string = '░▒▓ GAMES'\n",
             "background_char = '▒'\n",  // 0xB1, Games
             "background_char = 0\n",    // Deep
             "title_colour = 0x1F\n",
             "kind = 'locked'\n",
             "kind = 'information'\n",
             "kind = 'submenu'\nmenu = 3\n",
             "program_path = 'C:\\APPS\\WP'\n",
             "description = \"Edit \\\"it\\\" 'now'\"\n",
             "password = 'PLAY'\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    for (const char* absent : {"QQ", "stale", "STALE", "Zapped", "gone", "deleted_mark", "reserved"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

}  // namespace
