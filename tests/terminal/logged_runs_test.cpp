// With "Create Log File" on, every program run shows twice in DORMEK.LOG, as
// the user's own record of what ran: "-> " and the composed command when it
// starts, "<- " and the same command when the menu comes back. A Direct run
// carries the command back through the launcher's hand-off block; a Batch
// run through the quoted command on its batch file's last line, which is
// checked here byte for byte as the session's command processor ran it.
//
// The log file is there from the start, in the menu's directory: start-up
// then finds it and keeps its full path, so the "-> " line, written after the
// run has changed to its working directory, lands in the same file.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

constexpr Selection kSelections[] = {
    {"Touch Direct", Direct, "C:\\usr\\bin", "touch", "direct.txt", false},
    {"Touch Batch", Batch, "C:\\usr\\bin", "touch", "batch.txt", false},
};

constexpr std::streamoff kLogEnabledOffset = 51;  // MenuFileHeader::log_enabled

void switch_log_on(const fs::path& menu_file) {
    std::fstream f(menu_file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(kLogEnabledOffset);
    f.put('\xFF');
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The messages of the log's lines, each checked for the date and time in
// front of it (MM/DD/YY, two blanks, HH:MM:SS, two blanks) and its CR LF.
std::vector<std::string> logged_messages(const fs::path& log) {
    const std::string text = read_bytes(log);
    static const std::regex line(R"((\d\d)/(\d\d)/(\d\d)  (\d\d):(\d\d):(\d\d)  ([^\r\n]*)\r\n)");
    std::vector<std::string> messages;
    std::size_t consumed = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        EXPECT_EQ(static_cast<std::size_t>(it->position()), consumed) << "a malformed line in:\n" << text;
        consumed = static_cast<std::size_t>(it->position() + it->length());
        messages.push_back((*it)[7]);
    }
    EXPECT_EQ(consumed, text.size()) << "a malformed or unterminated last line in:\n" << text;
    return messages;
}

TEST(LoggedRuns, EachRunIsLoggedWhenItStartsAndWhenTheMenuComesBack) {
    for (std::size_t index = 0; index < std::size(kSelections); ++index) {
        const Selection& sel = kSelections[index];
        SCOPED_TRACE(sel.description);
        System s(kSelections);
        switch_log_on(s.menu_dir / "DORMEK.DAT");
        std::ofstream(s.menu_dir / "DORMEK.LOG").close();
        PtyTerminal t(s.dkv());
        ASSERT_TRUE(menu_shown(t));
        for (std::size_t i = 0; i < index; ++i) {
            t.send_key(VTERM_KEY_DOWN);
            settle(t);
        }
        t.send_key(VTERM_KEY_ENTER);
        ASSERT_TRUE(t.wait_until([&] { return fs::exists(s.work_dir / sel.command_line); }, kWait))
            << t.screen_text();
        ASSERT_TRUE(menu_shown(t));

        const std::string command = std::string(sel.program_path) + "\\" + sel.file_name + " " + sel.command_line;
        const std::vector<std::string> expected{"-> " + command, "<- " + command};
        EXPECT_EQ(logged_messages(s.menu_dir / "DORMEK.LOG"), expected);
        EXPECT_FALSE(fs::exists(s.work_dir / "DORMEK.LOG"));

        if (sel.kind == Batch) {
            // DOS 6.22 is not the 3.30-4.x family: ECHO OFF, and no CALL
            // prefix for a program that is no batch file.
            const std::string work = dos_path(s.work_dir), menu = dos_path(s.menu_dir);
            const std::string batch = "ECHO OFF\r\nCLS\r\nC:\r\nCD " + work + "\r\n" + command + "\r\nCD " + menu +
                                      "\r\nC:\r\nDKV 0 \"" + command + "\"\x1A";
            EXPECT_EQ(read_bytes(s.menu_dir / "_dkv.bat"), batch);
        }
        EXPECT_TRUE(return_to_dos(t, s));
    }
}

}  // namespace
