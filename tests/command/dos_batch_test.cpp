// Batch files as DOS users write them, mixing the file commands, the
// devices, the batch language and its argument rules in one run of the
// built command.com: what they show and the files they leave are compared
// byte for byte with what MS-DOS 6.22 gives for the same files.
#include <gtest/gtest.h>

#include "tests/command/command_test_support.h"

using namespace command_test;

namespace {

// The loop shows names in the order the files were made: c.txt keeps the place b.txt had, ahead of
// e.txt and both.txt. Only the copy to nul shows its count, as the other copies send theirs to
// nul. "echo," gives the blank line, and the lone % in the last line is dropped.
TEST(DosBatch, AScratchDirectoryMadeFilledListedAndRemoved) {
    const std::string scratch = dos_lines({
        "@echo off",
        "md tmp",
        "cd tmp",
        "echo one> a.txt",
        "copy a.txt b.txt > nul",
        "ren b.txt c.txt",
        "if exist c.txt echo renamed",
        "type nul > e.txt",
        "copy a.txt+c.txt both.txt > nul",
        "for %%f in (*.txt) do echo %%f",
        "type both.txt",
        "copy a.txt nul",
        "del *.txt",
        "if not exist *.* echo empty",
        "cd ..",
        "rd tmp",
        "if not exist tmp\\nul echo removed",
        "echo,",
        "goto:end",
        "echo never",
        ":end",
        "echo 100% done",
    });
    run_scripts({
        {"a session's scratch directory",
         {{"scratch.bat", scratch}},
         "scratch",
         "renamed\nA.TXT\nC.TXT\nE.TXT\nBOTH.TXT\none\none\n        1 file(s) copied\nempty\nremoved\n\n100 done\n",
         ""},
    });
}

// The quotes around %1 keep the IF whole when no argument is given: it then reads ""=="". SHIFT
// moves the second argument into %1, so the line after it prints what was second before.
TEST(DosBatch, ArgumentsAndTheQuoteIdioms) {
    const std::string args = dos_lines({
        "@echo off",
        "if \"%1\"==\"\" goto usage",
        "echo first [%1] second [%2] third [%3]",
        "if \"%2\"==\"\" echo no second",
        "if %1.==. echo never",
        "shift",
        "if not \"%1\"==\"\" echo after shift [%1]",
        "goto end",
        ":usage",
        "echo usage: args name [name]",
        ":end",
    });
    // In "=x\t=" the leading = is skipped and the tab ends x, so %2 is empty and SHIFT leaves
    // nothing to show. Quotes hold nothing together here: "two words" splits at its blank into two
    // arguments with one quote each.
    run_scripts({
        {"none", {{"args.bat", args}}, "args", "usage: args name [name]\n", ""},
        {"split at , ; =", {{"args.bat", args}}, "args a,b;c", "first [a] second [b] third [c]\nafter shift [b]\n", ""},
        {"equals signs and tabs", {{"args.bat", args}}, "args =x\t=", "first [x] second [] third []\nno second\n", ""},
        {"quotes stay characters",
         {{"args.bat", args}},
         "args \"two words\"",
         "first [\"two] second [words\"] third []\nafter shift [words\"]\n",
         ""},
    });
}

TEST(DosBatch, DevicesInEveryDirectory) {
    const std::string devices = dos_lines({
        "@echo off",
        "echo gone > nul",
        "echo gone > sub\\NUL.TXT",
        "type nul > empty.txt",
        "copy nul made.txt > nul",
        "if exist nul echo nul is here",
        "if exist sub\\nul echo sub is a directory",
        "echo printed > prn",
        "echo sent > com1.log",
        "type aux",
    });
    // Each refused device writes one line to standard error and the batch file goes on, so the
    // messages stand in script order. com1.log is told as COM1, its extension ignored.
    run_scripts({
        {"NUL takes and gives nothing; the ports carry no data",
         {{"devices.bat", devices}},
         "devices",
         "nul is here\nsub is a directory\n",
         "Write fault error writing device PRN\nWrite fault error writing device COM1\n"
         "Read fault error reading device AUX\n",
         1,
         {{"empty.txt", ""}, {"made.txt", ""}}},
    });
}

}  // namespace
