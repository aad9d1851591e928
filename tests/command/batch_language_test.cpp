// The batch language as people write it, run by the built command.com /C in
// a temporary tree: IF (ERRORLEVEL, EXIST, ==, NOT), GOTO and labels, SHIFT,
// FOR, ECHO's forms, TYPE, CR LF in redirected files, and the DOS version
// that PC_DOS sets. Each script is a batch file (CR LF lines, as DOS
// editors write them) or a line, and what it writes and leaves behind is
// compared byte for byte. The expected texts are DOS's behaviour for the
// same files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/command/command_test_support.h"

using namespace command_test;

namespace {

TEST(BatchLanguage, IfTestsErrorlevelStringsAndFiles) {
    // exitwith 3 sets the level that the later lines test. 3 >= 3 prints "three", and 3 >= 4
    // fails, so only the NOT form prints. The unknown command between them writes its error but
    // must leave the level at 3. The malformed operand stands last, and the case expects exit
    // status 1, not 3.
    const std::string errorlevels = dos_lines({
        "@ECHO OFF",
        "IF ERRORLEVEL 0 ECHO zero holds before any program",
        "exitwith 3",
        "ECHO internal commands leave it",
        "nosuchprogram",
        "IF ERRORLEVEL 3 ECHO three",
        "IF ERRORLEVEL 4 ECHO four",
        "IF NOT ERRORLEVEL 4 ECHO not four",
        "IF errorlevel 003 ECHO any case, leading zeros",
        "IF ERRORLEVEL 256 ECHO never",
        "IF ERRORLEVEL 0 ECHO zero holds after one",
        "IF ERRORLEVEL x ECHO never",
    });
    // Parameters are put in as text before IF compares. With no arguments `%2==B` becomes `==B`,
    // whose left side is missing, so both %2 lines are syntax errors. The last line, a comparison
    // with no command, is an error for any arguments and makes the third.
    const std::string strings = dos_lines({
        "@ECHO OFF",
        "IF \"%1\"==\"\" ECHO no argument",
        "IF NOT \"%1\"==\"\" ECHO argument %1",
        "IF %2==B ECHO second is B",
        "IF %2==b ECHO second is b",
        "IF \"%1\" == \"A\" ECHO blanks around ==",
        "IF A==A",
    });
    // A bare directory name does not count as existing, but NUL is found in any directory that is
    // there, which is how a script tests for one. The case's own file list makes no sub, so these
    // lines rely on run_scripts providing that directory. The operandless IF EXIST is the only
    // expected error.
    const std::string exists = dos_lines({
        "@ECHO OFF",
        "IF EXIST here.txt ECHO a file",
        "IF EXIST HERE.TXT ECHO in any case",
        "IF NOT EXIST gone.txt ECHO not there",
        "IF EXIST sub ECHO never: a directory is no file",
        "IF EXIST sub\\NUL ECHO the directory is there",
        "IF EXIST nodir\\NUL ECHO never",
        "IF EXIST *.txt ECHO a wildcard matches",
        "IF EXIST *.none ECHO never",
        "IF EXIST \"here.txt\" ECHO quoted",
        "IF EXIST",
    });
    // One strings script serves three cases, so each expected text shows which comparisons change
    // with the arguments. For `"x y"` the split gives %1 as `"x` and %2 as `y"`, and the
    // unbalanced quotes must only make the comparisons false. Output and errors are separate
    // fields, so their order relative to each other is not checked.
    run_scripts({
        {"ERRORLEVEL is the last program's status, n or more",
         {{"levels.bat", errorlevels}},
         "levels",
         "zero holds before any program\ninternal commands leave it\nthree\nnot four\nany case, leading zeros\n"
         "zero holds after one\n",
         "Bad command or file name\nSyntax error\n",
         1},
        {"no arguments: \"%1\"==\"\" holds, %2==B is a syntax error",
         {{"strings.bat", strings}},
         "strings",
         "no argument\n",
         "Syntax error\nSyntax error\nSyntax error\n",
         1},
        {"arguments: strings compare as typed, case counts",
         {{"strings.bat", strings}},
         "strings A B",
         "argument A\nsecond is B\nblanks around ==\n",
         "Syntax error\n",
         1},
        {"a parameter holding a quote: the comparisons are false, never a syntax error",
         {{"strings.bat", strings}},
         "strings \"x y\"",
         "argument \"x\n",
         "Syntax error\n",
         1},
        {"EXIST: files in any case, a directory through NUL, wildcards",
         {{"exists.bat", exists}, {"here.txt", "x"}},
         "exists",
         "a file\nin any case\nnot there\nthe directory is there\na wildcard matches\nquoted\n",
         "Syntax error\n",
         1},
    });
}

TEST(BatchLanguage, GotoJumpsToTheFirstLabelOfItsName) {
    // Control goes from the first GOTO to `:Second`, then `:third`, then `:LongLabelName`. The
    // last jump works because only `longlabe` is compared: XYZ and lName lie past the eighth
    // character. Each "never" line prints if a jump lands on the wrong label or fails to skip
    // ahead.
    const std::string jumps = dos_lines({
        "@ECHO OFF",
        "GOTO second",
        ":first",
        "ECHO never: skipped",
        ":Second",
        "ECHO at second",
        "goto:third",
        ":second",
        "ECHO never: a later label of the same name",
        ":third",
        "ECHO at third",
        "GOTO :longlabeXYZ",
        ":second",
        "ECHO never: a later label of the same name",
        ":LongLabelName ignored words",
        "ECHO eight characters count",
    });
    // In the loop, x, y and z are each printed and shifted away; after z, %1 is empty, the IF
    // fails and the file ends. In forlabel.bat the only `:skip` follows DO instead of starting a
    // line, so the search must not find it, and the "never" line after the GOTO must not run.
    run_scripts({
        {"forward, case-insensitive, twice defined, eight characters, GOTO:label and GOTO :label",
         {{"jumps.bat", jumps}},
         "jumps",
         "at second\nat third\neight characters count\n",
         ""},
        {"a missing label ends its batch file; the caller goes on",
         {{"inner.bat", dos_lines({"@ECHO OFF", "GOTO nowhere", "ECHO never"})},
          {"outer.bat", dos_lines({"@ECHO OFF", "CALL inner", "ECHO back in outer"})}},
         "outer",
         "back in outer\n",
         "Label not found\n"},
        {"a GOTO on the last line takes the ended file up again",
         {{"loop.bat", dos_lines({"@ECHO OFF", ":again", "ECHO %1", "SHIFT", "IF NOT \"%1\"==\"\" GOTO again"})}},
         "loop x y z",
         "x\ny\nz\n",
         ""},
        {"a label written inside a FOR line is no label",
         {{"forlabel.bat", dos_lines({"@ECHO OFF", "FOR %%v IN (x) DO :skip", "GOTO skip", "ECHO never", ""})}},
         "forlabel",
         "",
         "Label not found\n",
         1},
        {"GOTO at the prompt does nothing",
         {},
         "GOTO anywhere",
         "",
         ""},
    });
}

TEST(BatchLanguage, ShiftMovesTheParametersDown) {
    // With eleven arguments, %9 is 9, then 10 after one SHIFT. Two more SHIFTs make %0 the word 3
    // and %9 the twelfth argument, which does not exist, so the brackets are empty. In the second
    // case three SHIFTs exceed the two words there are, and must do no harm.
    run_scripts({
        {"the words past %9 are kept",
         {{"shift.bat", dos_lines({"@ECHO OFF", "ECHO %0 %1 %9", "SHIFT", "ECHO %0 %1 %9", "SHIFT", "SHIFT",
                                   "ECHO %0 [%9]"})}},
         "shift.bat 1 2 3 4 5 6 7 8 9 10 11",
         "shift.bat 1 9\n1 2 10\n3 []\n",
         ""},
        {"past the last argument everything is empty",
         {{"past.bat", dos_lines({"@ECHO OFF", "SHIFT", "SHIFT", "SHIFT", "ECHO [%0] [%1]"})}},
         "past one",
         "[] []\n",
         ""},
    });
}

TEST(BatchLanguage, ForRunsItsCommandForEveryWordAndFile) {
    // The doubled %% becomes one % when the batch line is expanded, leaving %v for FOR to replace.
    // The variable's letter is case-sensitive: with %%F set to x, `%%f %%F` prints `%f x`. An
    // empty set runs nothing and is no error.
    const std::string sets = dos_lines({
        "@ECHO OFF",
        "FOR %%v IN (one,two;three=four \"five six\") DO ECHO [%%v]",
        "FOR %%f IN (*.txt) DO ECHO file %%f",
        "FOR %%f IN (*.none) DO ECHO never %%f",
        "FOR %%f IN (sub\\*.*) DO ECHO in sub %%f",
        "FOR %%F IN (x) DO ECHO %%f %%F",
        "FOR %%v IN () DO ECHO never",
    });
    // The order matters, since a.txt must be made before B.TXT for the expected listing. Some
    // entries are there to be left out: c.dat does not match *.txt, .hidden.txt is hidden, and
    // sub/deeper is a directory that `sub\*.*` would otherwise pick up.
    const std::vector<FileText> files = {
        {"sets.bat", sets},    {"a.txt", ""},        {"B.TXT", ""},     {"c.dat", ""},
        {".hidden.txt", ""},   {"sub/inner", ""},    {"sub/x.y", ""},   {"sub/deeper/z.txt", ""},
    };
    // In jump.bat the first word jumps to `:b` and control falls through to `:c`; if the set went
    // on to its second word, "at b" would be missing. The redirection case needs %v replaced in
    // the file name as well as in the text, once per word, or both words would share one file.
    // Lines given directly use a single %, as no batch expansion halves it.
    run_scripts({
        {"words split at DOS's separators (quotes are characters), wildcards in the order the files were made and in capitals as DIR "
         "shows them, hidden names and directories left out, nothing for no match",
         files,
         "sets",
         "[one]\n[two]\n[three]\n[four]\n[\"five]\n[six\"]\n"
         "file A.TXT\nfile B.TXT\n"
         "in sub sub\\INNER\nin sub sub\\X.Y\n"
         "%f x\n",
         ""},
        {"a GOTO ends the set",
         {{"jump.bat", dos_lines({"@ECHO OFF", "FOR %%v IN (b c) DO GOTO %%v", ":b", "ECHO at b", ":c", "ECHO at c"})}},
         "jump",
         "at b\nat c\n",
         ""},
        {"each command has its own redirection, named after the word",
         {},
         "FOR %v IN (a b) DO @ECHO %v> %v.txt",
         "",
         "",
         0,
         {{"a.txt", "a\r\n"}, {"b.txt", "b\r\n"}}},
        {"FOR cannot be nested",
         {},
         "FOR %v IN (a) DO @FOR %w IN (b) DO ECHO %v%w",
         "",
         "FOR cannot be nested\n",
         1},
        {"not FOR %v IN (set) DO command",
         {},
         "FOR %v IN a b DO ECHO %v",
         "",
         "Syntax error\n",
         1},
        {"no DO",
         {},
         "FOR %v IN (a) ECHO %v",
         "",
         "Syntax error\n",
         1},
    });
}

TEST(BatchLanguage, ForAtThePromptEchoesEachCommandUnlessItsAtSign) {
    TempTree tree;
    tree.dir("work");
    const std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
    // The prompt depends on where the temporary tree lies, so it is worked out from the tree and
    // not written as a literal. That is also why this test starts command.com itself instead of
    // using the run_scripts table.
    const std::string prompt = prompt_of(tree);
    ProgramRun r = run_command_com({"/c", "FOR %v IN (a b) DO ECHO %v"}, tree.path("work"), environment);
    EXPECT_EQ(r.out, "\n" + prompt + "ECHO a\na\n\n" + prompt + "ECHO b\nb\n");
    // The @ belongs to the command after DO, so it has to silence the echo for each word; the
    // blank line before the prompt goes with it.
    r = run_command_com({"/c", "FOR %v IN (a b) DO @ECHO %v"}, tree.path("work"), environment);
    EXPECT_EQ(r.out, "a\nb\n");
}

TEST(BatchLanguage, EchoFormsTypeAndDosTextInRedirectedFiles) {
    // There is no blank before the > in the text lines, because ECHO would write it into the file.
    // `ECHO > state.txt` has no text once the redirection is taken off, so it reports the echo
    // state. The final TYPE reads back what three commands wrote, checking that >> appended and
    // that CR LF becomes a plain line end on output.
    const std::string echoes = dos_lines({
        "@ECHO OFF",
        "ECHO",
        "ECHO.",
        "ECHO.>empty.txt",
        "ECHO > state.txt",
        "ECHO line one> text.txt",
        "ECHO line two>> text.txt",
        "VER >> text.txt",
        "TYPE text.txt",
    });
    // A DOS text file with a host line in it, and what follows its Ctrl-Z.
    const std::string dos_file = "one\r\ntwo\nthree\r\n\x1A" "after the end";
    // The copy of dos_file is not byte for byte: the bare LF after "two" gains a CR, and neither
    // the Ctrl-Z nor what follows it is written. Its literal is split after \x1A because a hex
    // escape takes in every hex digit that follows, and the a of "after" is one. In the NUL cases
    // the device wins over the name's extension and directory, so a real nul.txt stays unread.
    run_scripts({
        {"ECHO alone, ECHO., and internal output into files as CR LF",
         {{"echoes.bat", echoes}},
         "echoes",
         "ECHO is off\n\nline one\nline two\n\nMS-DOS Version 6.22\n\n",
         "",
         0,
         {{"empty.txt", "\r\n"},
          {"state.txt", "ECHO is off\r\n"},
          {"text.txt", "line one\r\nline two\r\n\r\nMS-DOS Version 6.22\r\n\r\n"}}},
        {"TYPE shows DOS text up to its Ctrl-Z", {{"dos.txt", dos_file}}, "TYPE dos.txt", "one\ntwo\nthree\n", ""},
        {"TYPE into a file writes DOS text",
         {{"dos.txt", dos_file}},
         "TYPE DOS.TXT > copy.txt",
         "",
         "",
         0,
         {{"copy.txt", "one\r\ntwo\r\nthree\r\n"}}},
        {"TYPE of nothing", {}, "TYPE missing.txt", "", "File not found - missing.txt\n", 1},
        {"TYPE of a directory", {}, "TYPE sub", "", "File not found - sub\n", 1},
        {"TYPE without a name", {}, "TYPE", "", "Required parameter missing\n", 1},
        {"TYPE of NUL, in any directory and with any extension, makes an empty file",
         {},
         "TYPE nul > e.txt",
         "",
         "",
         0,
         {{"e.txt", ""}}},
        {"TYPE of NUL names no file", {{"nul.txt", "a file"}}, "TYPE sub\\Nul.txt", "", ""},
        {"TYPE of a port that carries no data", {}, "TYPE lpt2", "", "Read fault error reading device LPT2\n", 1},
    });
}

// PC_DOS is read where the session's machine is made, so command.com started
// on its own shows it through VER (INT 21h function 30h). A value that is no
// version leaves 6.22.
TEST(BatchLanguage, PcDosSetsTheVersionThatVerShows) {
    // A lone digit after the point counts as tens, so 3.3 is shown as 3.30, and a missing minor
    // part is .00. The refused values cover a major number too low or too high, three minor
    // digits, a point with nothing after it, a leading blank and plain words.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"4.01", "4.01"}, {"3.30", "3.30"}, {"5.00", "5.00"}, {"6.22", "6.22"}, {"5", "5.00"},
        {"3.3", "3.30"},  {"2.11", "2.11"}, {"", "6.22"},     {"1.10", "6.22"}, {"10.0", "6.22"},
        {"4.001", "6.22"}, {"4.", "6.22"},  {" 4.01", "6.22"}, {"four", "6.22"},
    };
    TempTree tree;
    tree.dir("work");
    for (const auto& [setting, shown] : cases) {
        SCOPED_TRACE(setting);
        const ProgramRun r =
            run_command_com({"/c", "VER"}, tree.path("work"), {"PATH=/usr/bin:/bin", std::string("PC_DOS=") + setting});
        EXPECT_EQ(r.out, std::string("\nMS-DOS Version ") + shown + "\n\n");
    }
    // Here the variable is absent altogether, unlike the table's empty value, which is passed as
    // `PC_DOS=`. Both must give the default.
    const ProgramRun unset = run_command_com({"/c", "VER"}, tree.path("work"), {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(unset.out, "\nMS-DOS Version 6.22\n\n");
}

}  // namespace
