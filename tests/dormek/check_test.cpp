// dormek check: damaged menu files, each made from a file in use by one
// change at a byte offset of the layout, and what check says about each; and
// clean files, about which it says so. The damages are those a binary file
// can have (its length, its counts, a field without a terminator, a menu
// number that is not its record's), those it shares with a text, and what a
// torn or interrupted write leaves (a deletion that stopped half way, a
// file cut short or grown past its header's counts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "dormek/commands.h"
#include "menu/data/selection.h"
#include "tests/dormek/command_fixture.h"
#include "tests/dormek/system_menu_file.h"
#include "tests/pc/dos_test_tree.h"

namespace {

using dormek_test::MemoryOut;

constexpr std::size_t kHeader = 87;
constexpr std::size_t kRecord = 3352;

// Byte `offset` of menu n's record.
constexpr std::size_t at(int n, std::size_t offset) { return kHeader + static_cast<std::size_t>(n) * kRecord + offset; }

void put_word(std::string& b, std::size_t offset, std::int16_t value) {
    b[offset] = static_cast<char>(value & 0xFF);
    b[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Menu n's record, changed as the menu program changes its copy of it.
void change_record(std::string& b, int n, const std::function<void(MenuRecord&)>& change) {
    MenuRecord r{};
    std::memcpy(&r, b.data() + at(n, 0), sizeof r);
    change(r);
    std::memcpy(b.data() + at(n, 0), &r, sizeof r);
}

// What deleting selection s leaves in a record: the later ones move up.
void remove_selection(MenuRecord& r, int s) {
    for (int i = s + 1; i < r.selection_count; ++i) put_selection(r, i - 1, selection_at(r, i));
    --r.selection_count;
}

struct CheckRun {
    int status;
    std::string out, err;
};

CheckRun check(const std::string& bytes) {
    dos_test::TempTree tree;
    tree.file("DORMEK.DAT", bytes);
    MemoryOut out, err;
    const int status = check_command(tree.path("DORMEK.DAT"), {stdin, out.file(), err.file()});
    // The messages name the file as it was given; the tests read them without it.
    std::string said = out.text();
    for (std::size_t p; (p = said.find(tree.path("DORMEK.DAT"))) != std::string::npos;)
        said.replace(p, tree.path("DORMEK.DAT").size(), "DAT");
    return {status, said, err.text()};
}

TEST(Check, CleanFilesAreSaidToBeClean) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* said;
    };
    const Case cases[] = {
        {"a menu file in use", dormek_test::system_menu_file(), "DAT: no problems found in its 4 menus\n"},
        {"a first start's file", dormek_test::first_start_menu_file(), "DAT: no problems found in its 1 menu\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const CheckRun run = check(k.bytes);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, k.said);
        EXPECT_EQ(run.err, "");
    }
}

TEST(Check, ADamagedFileIsListedWithWhereAndWhy) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        std::string said;
    };
    // Record offsets: 20 selection_count, 18 menu_number, 0 title (16 bytes),
    // 32 + 41 i description i, 647 + 13 i file_name i, 3137 + 9 i password i,
    // 3302 + 2 i kind i. Menu 2 (Tools) has 3 selections; selection 1 links
    // to menu 3. The header's record_count is byte 52, menu_count 53, and
    // blank_minutes 64.
    const Case cases[] = {
        {"shorter than a header", [](std::string& b) { b.resize(50); },
         "DAT: the file is 50 bytes, fewer than the 87 of a menu file's header"},
        {"a part of a record after the last", [](std::string& b) { b += std::string(100, 'x'); },
         "DAT (byte 16847): the file is 16947 bytes: the header and 5 whole records of 3352 bytes, then 100 bytes"},
        {"a record cut short", [](std::string& b) { b.resize(at(4, 0) - 10); },
         "DAT: settings, menu_count (byte 53): the header counts 4 menus, and the file holds only menus 0 to 2 whole, "
         "then 3342 of the 3352 bytes of menu 3: menu 3 is cut short"},
        {"menus missing", [](std::string& b) { b.resize(at(2, 0)); },
         "DAT: settings, menu_count (byte 53): the header counts 4 menus, and the file holds only menus 0 to 1 whole"},
        {"menu_count 0", [](std::string& b) { put_word(b, 53, 0); },
         "menu_count (byte 53): menu_count is 0; it is 1 to 255"},
        {"menu_count above record_count", [](std::string& b) { put_word(b, 53, 6); },
         "menu_count (byte 53): the header counts 6 menus in use (menu_count) but only 5 records present "
         "(record_count): menu 5 is counted in use but not as present; the file holds only menus 0 to 4 whole, so "
         "menu 5 is missing"},
        {"16 selections", [](std::string& b) { put_word(b, at(2, 20), 16); },
         "DAT: menu 2, selection_count (byte " + std::to_string(at(2, 20)) + "): selection_count is 16; it is 0 to 15"},
        {"a negative selection count", [](std::string& b) { put_word(b, at(2, 20), -1); },
         "selection_count is -1; it is 0 to 15"},
        {"a wrong menu number", [](std::string& b) { put_word(b, at(2, 18), 7); },
         "DAT: menu 2, number (byte " + std::to_string(at(2, 18)) + "): menu_number is 7 in the record of menu 2"},
        {"a title without its terminator", [](std::string& b) { b.replace(at(1, 0), 16, std::string(16, 'T')); },
         "DAT: menu 1, title (byte " + std::to_string(at(1, 0)) +
             "): title has no terminator: its 16 bytes are all text, and the menu program reads the first 15"},
        {"a password without its terminator", [](std::string& b) { b.replace(at(0, 3137), 9, "ABCDEFGHI"); },
         "DAT: menu 0, selection 0, password (byte " + std::to_string(at(0, 3137)) + "): password has no terminator"},
        {"an unknown kind", [](std::string& b) { put_word(b, at(2, 3302 + 2 * 2), 123); },
         "DAT: menu 2, selection 2, kind (byte " + std::to_string(at(2, 3302 + 4)) +
             "): kind 123 is none of direct, batch, locked, information, submenu"},
        {"a link to a menu that does not exist", [](std::string& b) { b.replace(at(2, 647 + 13), 2, "9\0", 2); },
         "DAT: menu 2, selection 1, menu (byte " + std::to_string(at(2, 647 + 13)) + "): there is no menu 9 to open"},
        {"a link that is no plain number", [](std::string& b) { b.replace(at(2, 647 + 13), 3, "3x\0", 3); },
         "selection 1, menu (byte " + std::to_string(at(2, 647 + 13)) +
             "): the link \"3x\" is not a plain menu number; the menu program opens menu 3"},
        {"a sub-menu without its return entry", [](std::string& b) { put_word(b, at(3, 3302), Batch); },
         "DAT: menu 3, selection 0, kind (byte " + std::to_string(at(3, 3302)) +
             "): menu 3 is a sub-menu without its return entry"},
        {"a setting out of range", [](std::string& b) { b[64] = 120; },
         "DAT: settings, blank_minutes (byte 64): blank_minutes is 120; it is 0 to 99"},
        {"a password in small letters", [](std::string& b) { b.replace(55, 5, "boss\0", 5); },
         "DAT: settings, master_password (byte 55): master_password \"boss\" has small letters"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string bytes = dormek_test::system_menu_file();
        k.damage(bytes);
        const CheckRun run = check(bytes);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find(k.said), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("no problems"), std::string::npos) << run.out;
    }
}

TEST(Check, WhatATornOrInterruptedWriteLeavesIsListedWhole) {
    struct Case {
        const char* name;
        std::function<std::string()> file;
        const char* said;
        int status = 1;
    };
    using dormek_test::first_start_menu_file;
    using dormek_test::system_menu_file;
    // The system file: record_count 5, menu_count 4; menu 0 links to menus
    // 1 (selection 3) and 2 (selection 4), menu 2 to menu 3 (selection 1),
    // and every sub-menu's selection 0 leads back to its parent. Bytes: a
    // record's deleted_mark is its byte 16, selection i's link its byte
    // 647 + 13 i, so menu 3's deleted_mark is byte 10159, the link of menu
    // 2's selection 1 byte 7451. Record n starts at 87 + 3352 n: record 5
    // at 16847, record 1 at 3439.
    const auto marked = [](int n) {
        return [n] {
            std::string b = system_menu_file();
            put_word(b, at(n, 16), -1);
            return b;
        };
    };
    const auto with_records = [](std::string b, int count, std::size_t copies, int of) {
        b[52] = static_cast<char>(count);
        const std::string record = b.substr(at(of, 0), kRecord);
        for (std::size_t i = 0; i < copies; ++i) b += record;
        return b;
    };
    const Case cases[] = {
        {"a deletion that stopped before the links went", marked(3),
         "DAT: menu 2, selection 1, menu (byte 7451): this selection opens menu 3, which is marked deleted "
         "(deleted_mark -1): a deletion of menu 3 was cut short before this link was removed\n"
         "DAT: menu 3, deleted_mark (byte 10159): menu 3 is marked deleted (deleted_mark -1), though menu_count "
         "counts it in use, and selection 1 of menu 2 still opens it: a deletion was cut short; delete the menu "
         "again from the setup menu to finish it, or set its deleted_mark to 0 with dormek edit to keep it\n"},
        {"a marked menu that two selections open",
         // Menu 2 is opened by menu 0 and by the return entry of menu 3.
         marked(2),
         "DAT: menu 0, selection 4, menu (byte 786): this selection opens menu 2, which is marked deleted "
         "(deleted_mark -1): a deletion of menu 2 was cut short before this link was removed\n"
         "DAT: menu 2, deleted_mark (byte 6807): menu 2 is marked deleted (deleted_mark -1), though menu_count "
         "counts it in use, and selection 4 of menu 0 and selection 0 of menu 3 still open it: a deletion was cut "
         "short; delete the menu again from the setup menu to finish it, or set its deleted_mark to 0 with dormek "
         "edit to keep it\n"
         "DAT: menu 3, selection 0, menu (byte 10790): this selection opens menu 2, which is marked deleted "
         "(deleted_mark -1): a deletion of menu 2 was cut short before this link was removed\n"},
        {"the last menu's deletion stopped after its links went",
         [&] {
             std::string b = marked(3)();
             change_record(b, 2, [](MenuRecord& r) { remove_selection(r, 1); });
             return b;
         },
         "DAT: menu 3, deleted_mark (byte 10159): menu 3 is marked deleted (deleted_mark -1), though menu_count "
         "counts it in use, and no selection opens it any more: a deletion was cut short after its links were "
         "removed; remove the menu with dormek edit to finish it\n"
         "DAT: menu 3, selection 0, menu (byte 10790): the return entry of menu 3 leads to menu 2, which has no "
         "selection that opens menu 3\n"},
        {"a middle menu's deletion stopped after its links went",
         [&] {
             std::string b = marked(1)();
             change_record(b, 0, [](MenuRecord& r) { remove_selection(r, 3); });
             return b;
         },
         "DAT: menu 1, deleted_mark (byte 3455): menu 1 is marked deleted (deleted_mark -1), though menu_count "
         "counts it in use, and no selection opens it any more: a deletion was cut short after its links were "
         "removed; remove the menu with dormek edit to finish it, numbering the later menus and the links to them "
         "one lower\n"
         "DAT: menu 1, selection 0, menu (byte 4086): the return entry of menu 1 leads to menu 0, which has no "
         "selection that opens menu 1\n"},
        {"the main menu marked deleted", marked(0),
         "DAT: menu 0, deleted_mark (byte 103): menu 0 is marked deleted (deleted_mark -1), but the main menu is "
         "never deleted; set its deleted_mark to 0 with dormek edit\n"},
        {"whole records past record_count", [&] { return with_records(system_menu_file(), 5, 2, 4); },
         "DAT (byte 16847): the file holds 2 whole records past the 5 that record_count counts (records 5 to 6): no "
         "menu reads them, and the file may be cut to 16847 bytes\n"},
        {"a part of a record past record_count", [] { return first_start_menu_file() + std::string(1000, 'x'); },
         "DAT (byte 3439): the file is 4439 bytes: the header and 1 whole record of 3352 bytes, then 1000 bytes "
         "that make no whole record: the start of record 1, which the header does not count, as a write cut short "
         "leaves it (no menu is lost; the file may be cut to 3439 bytes)\n"},
        {"an append cut short after record_count went up",
         [] {
             std::string b = first_start_menu_file() + std::string(1000, 'x');
             b[52] = 2;
             return b;
         },
         "DAT: settings, record_count (byte 52): the header counts 2 records, and the file holds only 1 whole, then "
         "1000 of the 3352 bytes of record 1: spare record 1 is cut short, and no menu in use is lost\n"},
        {"the spare record cut off", [] { return system_menu_file().substr(0, at(4, 0)); },
         "DAT: settings, record_count (byte 52): the header counts 5 records, and the file holds only 4 whole: "
         "spare record 4 is missing, and no menu in use is lost\n"},
        {"a file cut inside its first record", [] { return system_menu_file().substr(0, kHeader + 100); },
         "DAT: settings, menu_count (byte 53): the header counts 4 menus, and the file holds none of them whole, "
         "only 100 of the 3352 bytes of menu 0: menus 0 to 3 are cut short or missing\n"},
        {"record_count behind menus the file holds",
         [] {
             std::string b = system_menu_file();
             b[52] = 3;
             return b;
         },
         "DAT: settings, menu_count (byte 53): the header counts 4 menus in use (menu_count) but only 3 records "
         "present (record_count): menu 3 is counted in use but not as present; the file holds it whole, so "
         "record_count is the count that is behind\n"},
        {"menu_count ahead of records and file",
         [] {
             std::string b = first_start_menu_file();
             put_word(b, 53, 2);
             return b;
         },
         "DAT: settings, menu_count (byte 53): the header counts 2 menus in use (menu_count) but only 1 record "
         "present (record_count): menu 1 is counted in use but not as present; the file holds only menu 0 whole, "
         "so menu 1 is missing\n"},
        {"menu_count 0",
         [] {
             std::string b = first_start_menu_file();
             put_word(b, 53, 0);
             return b;
         },
         "DAT: settings, menu_count (byte 53): menu_count is 0; it is 1 to 255 (menu 0 always exists, and menu "
         "numbers stay below 255): the menu program reads it as 1\n"},
        // What a completed deletion of a middle menu leaves: the old last
        // record, moved down, stays behind as a spare one, beside the spare
        // record of a last menu deleted before (marked -1).
        {"spare records the header counts", [&] { return with_records(system_menu_file(), 6, 1, 3); },
         "DAT: no problems found in its 4 menus\n", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const CheckRun run = check(k.file());
        EXPECT_EQ(run.status, k.status);
        EXPECT_EQ(run.out, k.said);
        EXPECT_EQ(run.err, "");
    }
}

// The restricted-menu warnings: the system file has a master password, so
// the selection put in place of menu 1's selection 1 (record at 3439; its
// file_name at byte 3439 + 647 + 13 = 4099, command_line at 3439 + 2372 +
// 51 = 5862, prompt_command_line at 3439 + 3272 + 1 = 6712) is looked at;
// the header's editor_name is byte 69, its master_password byte 55.
constexpr char kWayOut[] = "; in a menu with a master password, that is a way out of the menu\n";

std::string with_selection(const dormek_test::SystemSelection& selection, const char* editor) {
    std::string b = dormek_test::system_menu_file();
    change_record(b, 1, [&](MenuRecord& r) { put_selection(r, 1, selection); });
    if (editor != nullptr) b.replace(69, std::strlen(editor) + 1, std::string(editor) + '\0');
    return b;
}

TEST(Check, ASelectionThatHandsOutAShellIsWarnedOfWhenTheMenuHasAMasterPassword) {
    struct Case {
        const char* file_name;
        const char* command_line;
        std::string warnings;  // what check says before its last line
        std::int16_t kind = Direct;
        bool prompt = false;
        const char* editor = nullptr;  // the F9 editor, when not the file's EDIT
    };
    const std::string file_name = "DAT: menu 1, selection 1, file_name (byte 4099): warning: ";
    const std::string command_line = "DAT: menu 1, selection 1, command_line (byte 5862): warning: ";
    const Case cases[] = {
        // Each kind of program, by its DOS name, with and without an
        // extension, in either case, and with a version.
        {"BASH", "", file_name + "BASH is a shell, which runs any program" + kWayOut},
        {"sh", "-c id", file_name + "sh is a shell, which runs any program" + kWayOut, Batch},
        {"PYTHON3", "", file_name + "PYTHON3 is an interpreter, which can run any program" + kWayOut},
        {"Perl5.36", "report.pl", file_name + "Perl5.36 is an interpreter, which can run any program" + kWayOut},
        {"AWK", "-f sums.awk", file_name + "AWK is an interpreter, which can run any program" + kWayOut, Batch},
        {"VI", "notes.txt", file_name + "VI is an editor that can start a shell" + kWayOut},
        {"vim.exe", "", file_name + "vim.exe is an editor that can start a shell" + kWayOut},
        {"NANO.BAT", "", file_name + "NANO.BAT is an editor that can start a shell" + kWayOut},
        {"LESS", "README", file_name + "LESS is a pager that can start a shell" + kWayOut},
        {"Man", "ls", file_name + "Man is a pager that can start a shell" + kWayOut},
        {"COMMAND.COM", "",
         file_name + "COMMAND.COM is the command processor, whose prompt runs any program" + kWayOut},
        // The command processor's internal COMMAND starts another.
        {"COMMAND", "/C DIR", file_name + "COMMAND is the command processor, whose prompt runs any program" + kWayOut},
        {"TMUX", "", file_name + "TMUX is a program that can start a shell" + kWayOut},
        // A launcher: every word of its command line may be the program
        // it runs, an option's value (root) included.
        {"ENV", "vi notes.txt", command_line + "ENV runs vi, an editor that can start a shell" + kWayOut},
        {"ENV", "TERM=vt100 /bin/sh", command_line + "ENV runs /bin/sh, a shell, which runs any program" + kWayOut},
        {"SUDO.EXE", "-u root python3.11 -q",
         command_line + "SUDO.EXE runs python3.11, an interpreter, which can run any program" + kWayOut},
        {"SUDO", "-s", command_line + "SUDO starts a shell with -s" + kWayOut},
        {"ENV", "sudo -i", command_line + "ENV runs sudo, which starts a shell with -i" + kWayOut},
        {"NICE", "-n 5 env LESS", command_line + "NICE runs LESS, a pager that can start a shell" + kWayOut, Batch},
        {"TIMEOUT", "60 \"mc\"", command_line + "TIMEOUT runs mc, a program that can start a shell" + kWayOut},
        {"SCRIPT", "", command_line + "SCRIPT starts a shell, since no command is given to it with -c" + kWayOut},
        {"SCRIPT", "-q -c 'vi x'", command_line + "SCRIPT runs vi, an editor that can start a shell" + kWayOut},
        // The command line of a launcher typed at the run names any program.
        {"ENV", "wp", "DAT: menu 1, selection 1, prompt_command_line (byte 6712): warning: ENV runs the program its "
                      "command line names, and that command line is typed at a prompt: any program can be named "
                      "there, a shell too" + std::string(kWayOut), Direct, true},
        // A program after a | runs whatever runs before it; a start time
        // after the tilde is no part of the command.
        {"WP.EXE", "report.txt | less ~23:30",
         command_line + "the command line pipes into less, which is a pager that can start a shell" + kWayOut},
        {"VI", "x | env ed",
         file_name + "VI is an editor that can start a shell" + kWayOut + command_line +
             "the command line pipes into env, which runs ed, an editor that can start a shell" + kWayOut},
        // The F9 editor of the selection editor.
        {"WP.EXE", "", std::string("DAT: settings, editor_name (byte 69): warning: F9 in the selection editor starts "
                                   "VIM, which is an editor that can start a shell") + kWayOut,
         Direct, false, "VIM -n"},
        {"WP.EXE", "", std::string("DAT: settings, editor_name (byte 69): warning: F9 in the selection editor starts "
                                   "SUDO, which runs nano, an editor that can start a shell") + kWayOut,
         Direct, false, "SUDO nano"},
        // Harmless: DOS's editors (EDLIN is the first start's F9 editor),
        // names that only begin like one of the table's (VIEWER, SHOW, EX1
        // is no version of ex), the arguments of a program that runs no
        // other (WP's "less"), a launcher that runs a harmless program or is
        // given a command, a start time that looks like a program.
        {"EDIT.COM", "letter.txt", ""},
        {"EDLIN", "", "", Direct, false, "EDLIN"},
        {"WP.EXE", "less vi sh", ""},
        {"LS", "-l", ""},
        {"TRUE", "", ""},
        {"TOUCH", "stamp", "", Batch},
        {"VIEWER", "", ""},
        {"SHOW.EXE", "", ""},
        {"EX1.BAT", "", "", Batch},
        {"ENV", "thunderbird --safe-mode", ""},
        {"SCRIPT", "-c wp", ""},
        {"SUDO", "-u ann wp", ""},
        {"WP.EXE", "\"a|vi\"", ""},
        {"WP.EXE", "x ~vi", ""},
        // Only Direct and Batch selections run their program.
        {"VI", "", "", Locked},
        {"VI", "", "", Information},
        {"WP.EXE", "", "", Direct, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.file_name) + " " + k.command_line +
                     (k.editor != nullptr ? std::string(", F9 ") + k.editor : ""));
        std::string bytes = with_selection({"Way out?", k.kind, k.file_name, "C:\\BIN", "", k.command_line, "",
                                            k.prompt, false},
                                           k.editor);
        const auto warnings = static_cast<std::size_t>(std::count(k.warnings.begin(), k.warnings.end(), '\n'));
        std::string last = "DAT: no problems found in its 4 menus";
        if (warnings > 0)
            last += "; " + std::to_string(warnings) + (warnings == 1 ? " warning above" : " warnings above");
        const CheckRun run = check(bytes);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, k.warnings + last + "\n");
        EXPECT_EQ(run.err, "");
        // The same file without a master password is open on purpose.
        bytes[55] = '\0';
        const CheckRun open = check(bytes);
        EXPECT_EQ(open.status, 0);
        EXPECT_EQ(open.out, "DAT: no problems found in its 4 menus\n");
    }
}

TEST(Check, WarningsAloneLeaveTheFileCleanAndAProblemStillFailsIt) {
    // Two warnings: the F9 editor and menu 1's selection 1.
    std::string warned = with_selection({"Shell", Batch, "ZSH"}, "EMACS");
    const std::string editor_warning = "DAT: settings, editor_name (byte 69): warning: F9 in the selection editor "
                                       "starts EMACS, which is an editor that can start a shell" +
                                       std::string(kWayOut);
    const std::string shell_warning = "DAT: menu 1, selection 1, file_name (byte 4099): warning: ZSH is a shell, "
                                      "which runs any program" +
                                      std::string(kWayOut);
    CheckRun run = check(warned);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, editor_warning + shell_warning + "DAT: no problems found in its 4 menus; 2 warnings above\n");

    // A problem beside them: listed in the order of their bytes, and no
    // line saying the file is clean.
    warned[64] = 120;  // blank_minutes
    run = check(warned);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "DAT: settings, blank_minutes (byte 64): blank_minutes is 120; it is 0 to 99\n" + editor_warning +
                  shell_warning);
}

TEST(Check, AMissingFileIsSaidOnTheErrorStream) {
    dos_test::TempTree tree;
    MemoryOut out, err;
    EXPECT_EQ(check_command(tree.path("DORMEK.DAT"), {stdin, out.file(), err.file()}), 1);
    EXPECT_EQ(out.text(), "");
    EXPECT_NE(err.text().find("cannot read " + tree.path("DORMEK.DAT") + " (there is no such file)"), std::string::npos)
        << err.text();
}

}  // namespace
