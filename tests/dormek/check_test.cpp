// dormek check: damaged menu files, each made from a file in use by one
// change at a byte offset of the layout, and what check says about each; and
// clean files, about which it says so. The damages are those a binary file
// can have (its length, its counts, a field without a terminator, a menu
// number that is not its record's) and those it shares with a text.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "dormek/commands.h"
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
         "DAT: settings, record_count (byte 52): the header counts 5 records; the file holds 3"},
        {"menus missing", [](std::string& b) { b.resize(at(2, 0)); },
         "DAT: settings, menu_count (byte 53): the header counts 4 menus, and the file holds only menus 0 to 1 whole"},
        {"menu_count 0", [](std::string& b) { put_word(b, 53, 0); },
         "menu_count (byte 53): menu_count is 0; it is 1 to 255"},
        {"menu_count above record_count", [](std::string& b) { put_word(b, 53, 6); },
         "menu_count (byte 53): menu_count is 6, more than the record_count of 5"},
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

TEST(Check, AMissingFileIsSaidOnTheErrorStream) {
    dos_test::TempTree tree;
    MemoryOut out, err;
    EXPECT_EQ(check_command(tree.path("DORMEK.DAT"), {stdin, out.file(), err.file()}), 1);
    EXPECT_EQ(out.text(), "");
    EXPECT_NE(err.text().find("cannot read " + tree.path("DORMEK.DAT") + " (there is no such file)"), std::string::npos)
        << err.text();
}

}  // namespace
