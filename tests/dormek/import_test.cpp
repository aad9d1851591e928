// dormek import: bad texts, each refused with the place and the limit it
// breaks (or, for a slip of the TOML itself, how to put it right) while
// DORMEK.DAT stays byte for byte what it was; what it says once it wrote; a
// failure at any step of writing the new file, which leaves the old one as
// it was; and the new file's mode. Texts are small variations of one good
// text, by line (lines and columns in the expected messages count from 1,
// as toml++'s do).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dormek/commands.h"
#include "dormek/menu_text_reader.h"
#include "tests/dormek/command_fixture.h"
#include "tests/dormek/system_menu_file.h"
#include "tests/pc/dos_test_tree.h"

namespace {

using dormek_test::FailingSteps;
using dormek_test::MemoryIn;
using dormek_test::MemoryOut;
using dormek_test::names_in;

// Runs import_command() inside the test process on a text in a temporary directory, then looks at
// three things: the status, what standard error says and the bytes of DORMEK.DAT. The texts come
// from kGoodLines through text_with(), and selections() and chain_of_menus() lengthen one past a
// limit. The Import fixture writes a text to disk, runs the command and hands back its status and
// messages. One test calls read_menu_text() directly, to see the messages as a list. The expected
// places are tied to the lines of kGoodLines: a line put in or taken out moves the expected
// numbers below it.
const std::vector<std::string> kGoodLines = {
    "[settings]",                                   // 1
    "blank_minutes = 5",                            // 2
    "",                                             // 3
    "[[menu]]",                                     // 4
    "number = 0",                                   // 5
    "title = \"Main\"",                             // 6
    "",                                             // 7
    "[[menu.selection]]",                           // 8
    "description = \"Editor\"",                     // 9
    "kind = \"direct\"",                            // 10
    "file_name = \"E.COM\"",                        // 11
    "",                                             // 12
    "[[menu.selection]]",                           // 13
    "description = \"Games\"",                      // 14
    "kind = \"submenu\"",                           // 15
    "menu = 1",                                     // 16
    "",                                             // 17
    "[[menu]]",                                     // 18
    "number = 1",                                   // 19
    "title = \"Games\"",                            // 20
    "",                                             // 21
    "[[menu.selection]]",                           // 22
    "description = \"- Return To Previous Menu\"",  // 23
    "kind = \"submenu\"",                           // 24
    "menu = 0",                                     // 25
};

// The good text with lines replaced (numbered from 1) and text added at the end.
std::string text_with(const std::vector<std::pair<int, std::string>>& replaced = {}, const std::string& added = "") {
    std::vector<std::string> lines = kGoodLines;
    for (const auto& [n, line] : replaced) lines[static_cast<std::size_t>(n - 1)] = line;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    // The good text is 25 lines, each ended by a line break, so the added text begins at 26:1. It
    // gets no line break of its own, which lets a case end the file in the middle of a line: with
    // "x" added, the file ends at 26:2.
    return text + added;
}

std::string selections(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\n[[menu.selection]]\ndescription = \"Game " + std::to_string(i) +
                "\"\nkind = \"batch\"\nfile_name = \"G.EXE\"\n";
    return text;
}

// Menus 2 to last, each a sub-menu of menu 1's selections would be too few
// links; they hang off each other in a chain instead.
std::string chain_of_menus(int last) {
    std::string text;
    for (int n = 2; n <= last; ++n)
        text += "\n[[menu]]\nnumber = " + std::to_string(n) +
                "\n\n[[menu.selection]]\ndescription = \"Back\"\n"
                "kind = \"submenu\"\nmenu = " +
                std::to_string(n - 1) + "\n";
    return text;
}

// Googletest makes a new fixture for every test, so each starts with a directory of its own and no
// DORMEK.DAT. The text and the menu file lie in the same directory, which lets one listing of it
// show a file that should not be there.
class Import : public testing::Test {
protected:
    // For tests in which no step is made to fail: it passes plain ReplacementSteps to the overload
    // below.
    int import(const std::string& text, std::string* err_text = nullptr) {
        ReplacementSteps host;
        return import(text, host, err_text);
    }
    // Writes the text over menu.toml, so a test may call it again and again. It leaves DORMEK.DAT
    // to the command: a test that needs an old one puts it there first. What goes to standard
    // output is dropped, so a test that cares about it calls import_command() itself.
    int import(const std::string& text, ReplacementSteps& steps, std::string* err_text = nullptr) {
        tree.file("menu.toml", text);
        MemoryOut out, err;
        const int status = import_command(tree.path("menu.toml"), dat(), {stdin, out.file(), err.file()}, steps);
        if (err_text != nullptr) *err_text = err.text();
        return status;
    }
    // The command's messages repeat this path as it was given, so the expected messages are built
    // from it too.
    std::string dat() const { return tree.path("DORMEK.DAT"); }

    // Holds menu.toml, DORMEK.DAT and whatever else a run leaves beside them.
    dos_test::TempTree tree;
};

// Checks the layout of the file as well as the message: a header, then one record for each menu in
// the order of their numbers, with nothing between or after them.
TEST_F(Import, AGoodTextBecomesTheMenuFile) {
    std::string err;
    ASSERT_EQ(import(text_with(), &err), 0) << err;
    EXPECT_EQ(err, "dormek: wrote 2 menus to " + dat() + "\n");
    const std::string bytes = tree.read("DORMEK.DAT");
    // This has to stop the test when the size is wrong, as the copy below reads the second record
    // without looking at the length again.
    ASSERT_EQ(bytes.size(), sizeof(MenuFileHeader) + 2 * sizeof(MenuRecord));
    MenuRecord games{};
    // Skips the header and the record of menu 0 to reach menu 1. The bytes are copied into a real
    // MenuRecord because a place inside a string need not be aligned for one.
    std::memcpy(&games, bytes.data() + sizeof(MenuFileHeader) + sizeof(MenuRecord), sizeof games);
    EXPECT_STREQ(games.title, "Games");
    EXPECT_EQ(int{games.kind[0]}, int{SubMenu});
    EXPECT_STREQ(games.file_name[0], "0");
}

// Import says what it wrote, on standard error as edit does, so that
// standard output stays empty for a script around it.
TEST_F(Import, ItSaysHowManyMenusItWroteAndWhere) {
    std::string main_menu_only;
    for (std::size_t n = 0; n < 11; ++n) main_menu_only += kGoodLines[n] + "\n";  // the settings and menu 0
    const std::pair<std::string, std::string> cases[] = {
        {text_with(), "dormek: wrote 2 menus to " + dat() + "\n"},
        {main_menu_only, "dormek: wrote 1 menu to " + dat() + "\n"},
    };
    for (const auto& [text, said] : cases) {
        // Calls the command directly, not through import(), because standard output has to be seen
        // here.
        tree.file("menu.toml", text);
        MemoryOut out, err;
        ReplacementSteps host;
        EXPECT_EQ(import_command(tree.path("menu.toml"), dat(), {stdin, out.file(), err.file()}, host), 0);
        EXPECT_EQ(err.text(), said);
        EXPECT_EQ(out.text(), "");
    }
}

// Each bad text says where and what, once, and DORMEK.DAT is as it was.
TEST_F(Import, ABadTextIsRefusedWithWhereAndWhyAndNothingIsWritten) {
    // The expected text is searched for, not compared whole, so it may be only the beginning of a
    // message, and other messages may stand beside it.
    struct Case {
        const char* name;
        std::string text;
        std::string said;  // after "FILE:"
    };
    const std::string lacking = "\xE2\x82\xAC";  // €, which code page 437 lacks
    const Case cases[] = {
        {"a syntax error", text_with({{6, "title = \"Main"}}), "6:14: a text in quotes is not closed"},
        {"a title too long", text_with({{6, "title = \"Sixteen letters!\""}}),
         "6:9: title is 16 characters long; it holds at most 15"},
        {"a description too long", text_with({{9, "description = \"" + std::string(41, 'd') + "\""}}),
         "9:15: description is 41 characters long; it holds at most 40"},
        {"a character code page 437 lacks", text_with({{9, "description = \"Price in " + lacking + "\""}}),
         "9:15: description has \"" + lacking + "\" (U+20AC) as character 10, which code page 437"},
        {"a tab", text_with({{9, "description = \"A\\tB\""}}), "9:15: description has U+0009 as character 2"},
        // What toml++ 3.3 cannot be given: toml_guard.h.
        {"a character outside quotes", text_with({{6, "title = \"Main\" \xC3\xA9"}}),
         "6:16: \"\xC3\xA9\" stands outside quotes"},
        {"a line-ending backslash before a character other than ASCII",
         text_with({{6, "title = \"\"\"\\"}, {7, "\xC3\xA9\"\"\""}}), "7:1: the line-ending backslash before"},
        {"16 selections", text_with({}, selections(15)),
         std::to_string(kGoodLines.size() + 1 + 14 * 5 + 1) + ":1: a menu holds at most 15 selections"},
        {"256 menus", text_with({}, chain_of_menus(255)),
         std::to_string(kGoodLines.size() + 1 + 253 * 8 + 1) + ":1: a menu file holds at most 255 menus"},
        {"menu number 255", text_with({{19, "number = 255"}}), "19:10: number is 255; it is 0 to 254"},
        {"an unknown kind", text_with({{10, "kind = \"app\""}}),
         "10:8: kind \"app\" is none of direct, batch, locked, information, submenu"},
        {"no kind", text_with({{10, ""}}), "8:1: the selection has no kind"},
        {"a link to a menu that does not exist", text_with({{16, "menu = 7"}}),
         "16:8: there is no menu 7 to open (the menus are 0 to 1)"},
        {"a submenu selection without a menu", text_with({{16, ""}}),
         "13:1: the submenu selection does not say which menu it opens"},
        {"a sub-menu without its return entry", text_with({{24, "kind = \"direct\""}, {25, "file_name = \"X.EXE\""}}),
         "24:8: menu 1 is a sub-menu without its return entry"},
        {"a return entry leading elsewhere", text_with({{25, "menu = 1"}}),
         "25:8: the return entry of menu 1 leads to menu 1, which has no selection that opens menu 1"},
        {"a duplicate menu number", text_with({{19, "number = 0"}}), "19:10: there is a menu 0 already, at line 4"},
        {"a gap in the menu numbers", text_with({{19, "number = 2"}}), "18:1: there is no menu 1 before menu 2"},
        {"no menu number", text_with({{19, ""}}), "18:1: the menu has no number"},
        {"an unknown key", text_with({{11, "file_nam = \"E.COM\""}}),
         "11:1: there is no key \"file_nam\" in a selection"},
        {"a file_name on a submenu selection", text_with({{16, "file_name = \"1\""}}),
         "16:13: a submenu selection has no file_name"},
        {"a number in quotes", text_with({{2, "blank_minutes = \"5\""}}), "2:17: blank_minutes is a whole number"},
        {"a number out of range", text_with({{2, "blank_minutes = 100"}}), "2:17: blank_minutes is 100; it is 0 to 99"},
        {"a password in small letters", text_with({{11, "file_name = \"E.COM\"\npassword = \"secret\""}}),
         "12:12: password \"secret\" has small letters, which the password prompt turns into capitals as they are "
         "typed: write \"SECRET\""},
        {"an empty description", text_with({{14, "description = \"\""}}), "14:15: the description is empty"},
    };
    // This file has four menus and the good text makes two, so a write that should not have
    // happened cannot pass for the old file.
    const std::string existing = dormek_test::system_menu_file();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Both files are written anew for every case, so that a case that fails does not spoil the
        // next. menu.toml has to be there before the names are taken: import() writes it too, and
        // in the first round it would otherwise count as a new name.
        tree.file("DORMEK.DAT", existing);
        tree.file("menu.toml", k.text);
        const std::set<std::string> before = names_in(tree.root());
        std::string err;
        EXPECT_EQ(import(k.text, &err), 1);
        EXPECT_NE(err.find(tree.path("menu.toml") + ":" + k.said), std::string::npos) << err;
        EXPECT_NE(err.find("nothing was written"), std::string::npos) << err;
        // "wrote" stands in the message of success and not in "nothing was written", so this
        // catches a run that says both.
        EXPECT_EQ(err.find("wrote"), std::string::npos) << err;
        EXPECT_EQ(tree.read("DORMEK.DAT"), existing);
        // The same names before and after mean that no temporary file was left and nothing was
        // removed.
        EXPECT_EQ(names_in(tree.root()), before);
    }
}

// The mistakes of a text written by hand that toml++ finds, each told in our
// words with what puts it right, at the place the words speak of; an error
// that has no words of ours keeps toml++'s. Each case is the whole of what
// import says.
TEST_F(Import, ASyntaxMistakeIsToldInOurWordsWithItsPlace) {
    // Unlike in the test above, the expected text here is the full message, from the place to the
    // end of its line.
    struct Case {
        const char* name;
        std::string text;
        std::string said;  // after "FILE:"
    };
    // This and the five texts after it are each expected by two or more cases, which differ in
    // their places, so the place is put in front in the case itself.
    const std::string not_a_value =
        "this is no value: a text is written in quotes (\"EDIT.COM\"), a number in digits, and true and false in "
        "small letters";
    const std::string not_a_number =
        "this is no number: a number is written in digits only, a colour as 0x and two hexadecimal digits (0x1E), "
        "and a text in quotes";
    const std::string bad_escape =
        "a backslash in \"...\" begins an escape such as \\t: write a backslash as \\\\, or put the text in "
        "single quotes, as 'C:\\DOS'";
    const std::string no_equals =
        "a key needs = and a value after it, on its line (a key is one word, such as file_name)";
    const std::string after_value =
        "only a comment may follow the value on its line (a \" inside \"...\" is written \\\")";
    const std::string first_menu =
        "every menu begins with [[menu]], in double brackets, above its selections: a line above this one is [menu], "
        "or a [[menu.selection]] with no [[menu]] before it";
    // The place is the one the user has to look at. A text not closed is reported just after its
    // last character: title = "Main is 13 characters, hence 6:14, and a CR at the end does not
    // count. At the end of the file, the 11 characters of x = """Back and the line break give
    // 26:13. A bad escape is reported at its backslash, column 19. An error in toml++'s own words
    // keeps toml++'s place: the twenty digits fill columns 17 to 36 and 2:37 is the one after
    // them.
    const Case cases[] = {
        {"a text not closed", text_with({{6, "title = \"Main"}}),
         "6:14: a text in quotes is not closed: end it with \" on the same line"},
        {"a text not closed before a CR LF", text_with({{6, "title = \"Main\r"}}),
         "6:14: a text in quotes is not closed: end it with \" on the same line"},
        {"a text in single quotes not closed", text_with({{6, "title = 'Main"}}),
         "6:14: a text in quotes is not closed: end it with ' on the same line"},
        {"the file ends inside a text", text_with({}, "x = \"\"\"Back\n"),
         "26:13: the file ends inside a text in quotes: end the text with the quotes it begins with"},
        {"a key without =", text_with({{5, "number 0"}}), "5:8: " + no_equals},
        {"a key of two words", text_with({{11, "file name = \"E.COM\""}}), "11:6: " + no_equals},
        {"a colon for =", text_with({{6, "title: \"Main\""}}), "6:6: a key and its value are joined by =, not by :"},
        {"no value after =", text_with({{6, "title ="}}),
         "6:8: there is no value after =: write one on the same line, such as 5, true or \"EDIT.COM\""},
        {"the file ends after a key", text_with({}, "x"),
         "26:2: the file ends after a key: a key needs = and a value after it"},
        {"a word not in quotes", text_with({{10, "kind = direct"}}), "10:8: " + not_a_value},
        // toml++ takes it for inf and points at its o.
        {"a word not in quotes that begins as inf", text_with({{10, "kind = information"}}), "10:8: " + not_a_value},
        {"True in capitals", text_with({{2, "log_enabled = True"}}), "2:15: " + not_a_value},
        {"a number with a leading 0", text_with({{2, "blank_minutes = 05"}}),
         "2:17: a number does not begin with 0: write 5, not 05, and a colour as 0x1E"},
        {"a colour without 0x", text_with({{6, "title_colour = 1E"}}), "6:16: " + not_a_number},
        {"a colour with 0X", text_with({{6, "title_colour = 0X1E"}}), "6:16: " + not_a_number},
        {"a DOS path in double quotes", text_with({{11, "program_path = \"C:\\DOS\""}}), "11:19: " + bad_escape},
        // \U begins a character's number, and toml++ points at the T, which
        // is no hexadecimal digit.
        {"a DOS path in double quotes, with \\U", text_with({{11, "program_path = \"C:\\UTILS\""}}),
         "11:19: " + bad_escape},
        {"a table name not closed", text_with({{4, "[[menu"}}),
         "4:7: a table name is not closed: end it with ], or with ]] after [["},
        {"a table name with a blank", text_with({{8, "[[menu selection]]"}}),
         "8:8: a table name has no blanks: [settings], [[menu]] or [[menu.selection]]"},
        {"more ] than [", text_with({{4, "[menu]]"}}),
         "4:7: a table name ends with as many ] as it begins with [, and only a comment may follow it on its line"},
        {"two values", text_with({{5, "number = 0 1"}}), "5:12: " + after_value},
        {"a quote inside a text", text_with({{9, "description = \"The \"best\" editor\""}}), "9:21: " + after_value},
        {"a key given twice", text_with({{6, "title = \"Main\"\ntitle = \"Home\""}}),
         "7:9: title is given twice in its table: keep one of them"},
        {"a selection's menu given twice", text_with({{16, "menu = 1\nmenu = 1"}}),
         "17:8: menu is given twice in its table: keep one of them"},
        {"[settings] twice", text_with({{17, "[settings]"}}),
         "17:1: [settings] is given twice: write all its keys under one [settings]"},
        {"[menu] for the first [[menu]]", text_with({{4, "[menu]"}}), "18:1: " + first_menu},
        {"a selection before the first [[menu]]", text_with({{4, ""}}), "18:1: " + first_menu},
        {"[menu] after [[menu]]", text_with({{18, "[menu]"}}),
         "18:1: a menu begins with [[menu]] and a selection with [[menu.selection]], in double brackets, every time"},
        {"a line that begins with =", text_with({{5, "= 0"}}),
         "5:1: a line begins with a key, a table name in [ ] or # for a comment"},
        // The byte is é in Latin-1, which begins a sequence of three in
        // UTF-8; the ─ on the next line stays in its quotes all the same
        // (toml_guard.h).
        {"a file saved in Latin-1", text_with({{6, "title = \"Caf\xE9\""}, {7, "fill_string = \"\xE2\x94\x80\""}}),
         "6:13: this is not UTF-8: save the file in UTF-8"},
        {"a file saved in Latin-1, the byte first on a line of a \"\"\" text",
         text_with({{6, "title = \"\"\"Main"}, {7, "\xE9\"\"\""}}), "7:1: this is not UTF-8: save the file in UTF-8"},
        // Errors we have no words for, in toml++'s.
        {"a number too large for toml++", text_with({{2, "blank_minutes = 99999999999999999999"}}),
         "2:37: Error while parsing decimal integer: '99999999999999999999' is not representable in 64 bits"},
        {"a control character in quotes", text_with({{6, "title = \"Ma\x01in\""}}),
         "6:12: Error while parsing string: unescaped control characters other than TAB (U+0009) are explicitly "
         "prohibited"},
    };
    const std::string existing = dormek_test::system_menu_file();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        tree.file("DORMEK.DAT", existing);
        std::string err;
        EXPECT_EQ(import(k.text, &err), 1);
        // Compared whole, so a second message about the same mistake, or toml++'s words beside
        // ours, would fail the case.
        EXPECT_EQ(err, tree.path("menu.toml") + ":" + k.said + "\ndormek: nothing was written: " + dat() +
                           " is as it was\n");
        EXPECT_EQ(tree.read("DORMEK.DAT"), existing);
    }
}

// Every problem of a text is found in one reading, in the order of its lines.
TEST_F(Import, AllTheProblemsOfATextAreListedInTheOrderOfItsLines) {
    // Calls the reader without the command, as it hands over the messages one by one; "m" is the
    // file name they begin with.
    MenuDocument document;
    std::vector<std::string> messages;
    // The replacements are given out of order on purpose to no effect on the text: text_with()
    // puts each at its own line. The order seen below is therefore the reader's. This text is good
    // TOML, so reading goes on past the first problem; -1 says that there were problems.
    ASSERT_EQ(
        read_menu_text(text_with({{20, "title = 5"}, {2, "blank_minutes = -1"}, {11, "file_name = 'A.EXE.TOO.LONG'"}}),
                       "m", document, messages),
        -1);
    // Stops the test if there are fewer than three, as the lines below take them by index.
    ASSERT_EQ(messages.size(), 3u) << testing::PrintToString(messages);
    // rfind() with position 0 looks only at the beginning, so the result is 0 just when the
    // message begins with these words.
    EXPECT_EQ(messages[0].rfind("m:2:17: ", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1].rfind("m:11:13: ", 0), 0u) << messages[1];
    EXPECT_EQ(messages[2].rfind("m:20:9: title is a text in quotes", 0), 0u) << messages[2];
}

// A failure at whichever step of writing the new file leaves DORMEK.DAT
// byte for byte as it was (or still absent), and no temporary file; every
// step is failed in turn until a run has none left to fail.
TEST_F(Import, AFailureAtAnyStepOfWritingLeavesTheOldFileAsItWas) {
    const std::string existing = dormek_test::system_menu_file();
    // Both cases are run because the message and the names that may remain differ between them.
    for (const bool had_file : {true, false}) {
        SCOPED_TRACE(had_file ? "replacing DORMEK.DAT" : "creating it");
        // The first case ends with an import that succeeds, so its DORMEK.DAT has to go before the
        // second can begin without one. Removing a file that is not there is no error.
        std::filesystem::remove(dat());
        if (had_file) tree.file("DORMEK.DAT", existing);
        std::set<std::string> failed;
        // Each round makes a later step fail: the first step when fail_at is 1, the second when it
        // is 2. The loop has no condition of its own and ends by the break below, in the first
        // round where the writing is done before the chosen step is reached.
        for (int fail_at = 1;; ++fail_at) {
            FailingSteps steps(fail_at);
            std::string err;
            const int status = import(text_with(), steps, &err);
            std::set<std::string> names = names_in(tree.root());
            // No step failed, so this run has to succeed. The size is that of two menus, not the
            // four of the old file, which shows that the new one took its place.
            if (steps.failed.empty()) {
                EXPECT_EQ(status, 0) << err;
                EXPECT_EQ(err, "dormek: wrote 2 menus to " + dat() + "\n");
                EXPECT_EQ(tree.read("DORMEK.DAT").size(), sizeof(MenuFileHeader) + 2 * sizeof(MenuRecord));
                break;
            }
            SCOPED_TRACE("step " + std::to_string(fail_at) + " fails: " + steps.failed);
            // A set, so a step that is taken more than once still counts as one name.
            failed.insert(steps.failed);
            EXPECT_EQ(status, 1);
            // The message has to fit the case: an old file was left as it was, or no file was
            // written at all.
            EXPECT_NE(err.find(had_file ? dat() + " was left as it was" : "no " + dat() + " was written"),
                      std::string::npos)
                << err;
            EXPECT_EQ(err.find("wrote"), std::string::npos) << err;
            // The exact names show both that the temporary file is gone and that a failed creation
            // leaves no DORMEK.DAT, not even an empty one.
            EXPECT_EQ(names, (had_file ? std::set<std::string>{"DORMEK.DAT", "menu.toml"}
                                       : std::set<std::string>{"menu.toml"}));
            if (had_file) {
                EXPECT_EQ(tree.read("DORMEK.DAT"), existing);
            }
            // Keeps a fault in the counting of steps from running the loop for ever: the test
            // stops if the twentieth round still has a step that fails.
            ASSERT_LT(fail_at, 20) << "the steps never run out";
        }
        // Checks that the loop reached what it was meant to. A step dropped from the writing, or a
        // new one added, changes the set and fails here. The same seven are expected whether or
        // not there was an old file.
        EXPECT_EQ(failed, (std::set<std::string>{"create", "keep_owner_and_mode", "write", "flush", "sync", "close",
                                                 "rename"}));
    }
}

// 0640 is set by hand because it differs from the 0600 of a new file: if the second import gave
// its file the mode of a new one, the last check would show it.
TEST_F(Import, ANewMenuFileIsItsOwnersOnlyAndAReplacedOneKeepsItsMode) {
    ASSERT_EQ(import(text_with()), 0);
    EXPECT_EQ(tree.permissions("DORMEK.DAT"), 0600u);  // it holds the passwords
    ::chmod(dat().c_str(), 0640);
    ASSERT_EQ(import(text_with({{6, "title = \"Other\""}})), 0);
    EXPECT_EQ(tree.permissions("DORMEK.DAT"), 0640u);
}

// The name "-" stands for the input stream passed in, here one in memory.
TEST_F(Import, TheTextMayComeFromStandardInput) {
    MemoryIn in(text_with());
    MemoryOut out, err;
    ReplacementSteps host;
    EXPECT_EQ(import_command("-", dat(), {in.file(), out.file(), err.file()}, host), 0) << err.text();
    EXPECT_TRUE(tree.exists("DORMEK.DAT"));

    // Needs a stream of its own, as the first has been read. The message says (standard input)
    // where a file name would stand. Both runs write to the same err, so the message is searched
    // for and not compared whole.
    MemoryIn bad(text_with({{6, "title = 5"}}));
    EXPECT_EQ(import_command("-", dat(), {bad.file(), out.file(), err.file()}, host), 1);
    EXPECT_NE(err.text().find("(standard input):6:9: title is a text in quotes"), std::string::npos) << err.text();
}

}  // namespace
