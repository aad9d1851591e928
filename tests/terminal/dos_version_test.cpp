// The DOS version setting through the whole system, started from `dkv` in a
// pseudo-terminal behind libvterm (dkv_system.h): with PC_DOS naming a DOS
// from 3.30 to 4.x the menu program writes a Batch selection's file in that
// DOS's form ("@ECHO OFF", a batch file started with CALL), from 5.00 on in
// the later one ("ECHO OFF", COMMAND /C); either way the session's command
// processor runs it, the selection's own batch file runs in the working
// directory, and the file's last line brings the menu back.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct DosForm {
    const char* pc_dos;
    const char* first_line;
    const char* batch_prefix;  // before a composed command that names a .BAT
};

TEST(DosVersion, ABatchSelectionIsWrittenInTheFormOfTheChosenDosAndRunsToTheMenu) {
    const DosForm forms[] = {
        {"4.01", "@ECHO OFF", "CALL "},
        // Set, not left out, so a PC_DOS in the tester's own environment
        // cannot choose the form.
        {"5.00", "ECHO OFF", "COMMAND /C "},
    };
    for (const DosForm& form : forms) {
        SCOPED_TRACE(form.pc_dos);
        // RUN.BAT in capitals, as the form's prefix needs; it leaves a file
        // in the directory it runs in.
        System s{std::span<const Selection>{}};
        const fs::path progs = s.dir.path / "progs";
        fs::create_directories(progs);
        std::ofstream(progs / "RUN.BAT", std::ios::binary) << "@ECHO OFF\r\ntouch ran.txt\r\n";
        const std::string progs_dos = dos_path(progs);
        const Selection selection[] = {{"Run A Batch", Batch, progs_dos.c_str(), "RUN.BAT", "", false}};
        write_menu(s.menu_dir / "DORMEK.DAT", selection, dos_path(s.work_dir));

        LaunchOptions o = s.dkv();
        o.environment.emplace_back("PC_DOS", form.pc_dos);
        PtyTerminal t(o);
        ASSERT_TRUE(menu_shown(t));
        t.send_key(VTERM_KEY_ENTER);
        ASSERT_TRUE(t.wait_until([&] { return fs::exists(s.work_dir / "ran.txt"); }, kWait)) << t.screen_text();
        ASSERT_TRUE(menu_shown(t));

        // The first menu (number 0), logging off: no quoted command on the last line.
        const std::string expected = std::string(form.first_line) + "\r\nCLS\r\nC:\r\nCD " + dos_path(s.work_dir) +
                                     "\r\n" + form.batch_prefix + progs_dos + "\\RUN.BAT\r\nCD " +
                                     dos_path(s.menu_dir) + "\r\nC:\r\nDKV 0\x1A";
        EXPECT_EQ(file_bytes(s.menu_dir / "_dkv.bat"), expected);
        EXPECT_TRUE(return_to_dos(t, s));
    }
}

}  // namespace
