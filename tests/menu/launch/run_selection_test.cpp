// Running a selection on the scripted machine: the parameter prompts and
// their results, caret titles, composed commands, the Direct hand-over into
// a real launcher block (tests/menu/state/fixtures/launcher_block.h), the
// Batch file byte for byte and the keystrokes left for the command
// processor, the log lines, passwords, the refusals (a command too long for
// the block, a batch name too long to type, a control character anywhere in
// the command or the working directory), and the command part put back
// after an aborted wait. The waiting itself is timed_execution_test.cpp's.
//
// Each test runs in a temporary directory of its own, which is the DOS
// current directory; the virtual clock stands at 10:30:00.
#include "menu/launch/run_selection.h"
#include "menu/data/text_fields.h"
#include "menu/runtime/program_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "menu/data/menu_file_content.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/record_settings.h"
#include "menu/launch/screen_blanker.h"
#include "menu/runtime/menu_loop.h"
#include "menu/screen/field_editor.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/activity_log.h"
#include "menu/state/handoff.h"
#include "menu/state/startup_globals.h"
#include "menu/state/working_settings.h"
#include "pc/bios_keys.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/screen_view.h"
#include "pc/scripted_backend.h"
#include "pc/services.h"
#include "tests/menu/state/fixtures/launcher_block.h"
#include "tests/support/log_messages.h"
#include "tests/support/temp_directory.h"

// The cases name only the selection fields they care about; the rest keep
// their defaults, which is what this warning would object to.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace keys = pc::keys;
using menu_test::machine_bytes;

constexpr std::uint8_t kCanary = 0xAA;

struct Sel {
    std::string description = "Word Processor";
    std::int16_t kind = Direct;
    std::string file_name;
    std::string program_path;
    std::string working_directory;
    std::string command_line;
    std::string password;
    bool prompt = false;
    bool pause = false;
};

template <std::size_t N>
void set_text(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Selection 0 of the current menu, numbered `menu_number`.
void use_selection(const Sel& s, int menu_number = 7) {
    current_menu = MenuRecord{};
    current_menu.menu_number = static_cast<std::int16_t>(menu_number);
    current_menu.selection_count = 1;
    set_text(current_menu.description[0], s.description);
    set_text(current_menu.file_name[0], s.file_name);
    set_text(current_menu.program_path[0], s.program_path);
    set_text(current_menu.working_directory[0], s.working_directory);
    set_text(current_menu.command_line[0], s.command_line);
    set_text(current_menu.password[0], s.password);
    current_menu.prompt_command_line[0] = s.prompt ? 0xFF : 0;
    current_menu.pause_on_return[0] = s.pause ? 0xFF : 0;
    current_menu.kind[0] = s.kind;
}

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using test_support::log_messages;

// How SAFERUN ended.
struct Outcome {
    enum Kind { Returned, Exited, ScriptRanOut } kind = Returned;
    int value = 0;  // SAFERUN's result, or the exit status
};

// What the field editor showed each time a field opened: the label before
// it on row 9 from column 7, its width and the attribute of its first cell.
using Field = std::tuple<std::string, int, int>;
std::vector<Field> fields_seen;
void watch_fields(const FieldEdit& e) {
    if (e.n != 0 || e.pos != 0) return;  // only a field just opened (or emptied)
    const int column = static_cast<int>(e.first_cell % 80);
    const std::string row = pc::screen_row_bytes(static_cast<int>(e.first_cell / 80));
    Field f{row.substr(7, static_cast<std::size_t>(std::max(0, column - 7))), e.len,
            pc::screen_attribute(static_cast<int>(e.first_cell / 80), column)};
    if (fields_seen.empty() || fields_seen.back() != f) fields_seen.push_back(f);
}

class RunSelection : public testing::Test {
protected:
    void SetUp() override {
        work_.emplace("run_selection_test");
        ASSERT_FALSE(work_->path.empty());
        dir_ = work_->path;
        boot();
    }
    void TearDown() override {
        field_edit_observer = nullptr;
        reset_menu_program();
        pc::shutdown();
        work_.reset();
    }
    void boot() {
        pc::boot_scripted(pc::MachineProfile{});
        reset_menu_program();
        init_video();
        script().set_time(10, 30, 0);
        screen_save_buffer = new std::uint8_t[kScreenSaveBytes]();
        // Absolute, so a Direct run's change of directory does not move it.
        log_file_path = pc::dos_getcwd() + "\\DORMEK.LOG";
        block_ = menu_test::launcher_allocates(menu_test::kBlockParagraphs, kCanary);
        set_handoff_address(block_.address.c_str());
        fields_seen.clear();
        field_edit_observer = watch_fields;
    }
    static pc::ScriptedBackend& script() { return pc::scripted(); }
    // A Batch run empties the keyboard buffer before typing: polls that
    // find nothing, which a finished script would not allow.
    static void allow_flushes() { script().wait_ticks(4); }

    static Outcome run(int mode = -1) {
        try {
            return {Outcome::Returned, SAFERUN(0, mode == -1 ? current_menu.kind[0] : mode)};
        } catch (const pc::ProgramExit& e) {
            return {Outcome::Exited, e.status};
        } catch (const pc::ScriptExhausted&) {
            return {Outcome::ScriptRanOut, 0};
        }
    }
    // The block as the launcher left it: every byte the canary.
    bool block_untouched() const {
        return machine_bytes(block_.segment, 0, sizeof(HandoffBlock)) == std::string(sizeof(HandoffBlock), char(kCanary));
    }
    std::string block_command() const {
        const std::string bytes = machine_bytes(block_.segment, 0, 120);
        return bytes.substr(0, bytes.find('\0'));
    }

    menu_test::LauncherBlock block_;
    std::optional<test_support::ScopedWorkingDirectory> work_;
    std::filesystem::path dir_;
};

// ------------------------------------------------------- ask_parameters

TEST_F(RunSelection, AskParametersAsksPerMarkerAndGivesTheAnswersOrTheTextBack) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> typed;  // one answer per field, each ended by Enter
        std::string result;
        std::vector<std::pair<std::string, int>> fields;  // label and width, in order
    };
    const Case cases[] = {
        {"two markers, the second quoted", "Name @2 Title @\"40", {"ab", "hello world"}, "ab \"hello world\" ",
         {{"Name ", 2}, {" Title ", 40}}},
        {"no digits: 50", "File: @", {"f"}, "f ", {{"File: ", 50}}},
        {"more than 50: 50", "A@99", {"x"}, "x ", {{"A", 50}}},
        {"width 0: an empty answer", "X@0", {""}, " ", {{"X", 0}}},
        {"an escaped @ is label text", "Mail\\@x@3", {"me"}, "me ", {{"Mail@x", 3}}},
        {"a first @ is label, no marker", "@x", {}, "@x", {}},
        {"no marker: the escape becomes a blank", "mail a\\@b", {}, "mail a @b", {}},
        {"after an escaped @ an @ is label text", "Go \\@@5", {}, "Go  @@5", {}},
        {"label text after the last marker is dropped", "A@1 tail", {"z"}, "z ", {{"A", 1}}},
    };
    for (const auto& c : cases) {
        boot();
        for (const auto& answer : c.typed) script().type(answer).key(keys::kEnter);
        char text[51] = {};
        std::strncpy(text, c.text, 50);
        const char* result = ask_parameters(text);
        EXPECT_EQ(std::string(result), c.result) << c.name;
        ASSERT_EQ(fields_seen.size(), c.fields.size()) << c.name;
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(std::get<0>(fields_seen[i]), c.fields[i].first) << c.name;
            EXPECT_EQ(std::get<1>(fields_seen[i]), c.fields[i].second) << c.name;
            if (c.fields[i].second > 0) {
                EXPECT_EQ(std::get<2>(fields_seen[i]), colours.input_colour) << c.name;
            }
        }
    }
}

TEST_F(RunSelection, AskParametersSignalsTheWholeLineAndEscape) {
    char plain[51] = "abc";
    const char* result = ask_parameters(plain);
    EXPECT_EQ(result, plain);
    EXPECT_EQ(plain[0], 0x7F);
    EXPECT_EQ(plain[1], '\0');
    EXPECT_TRUE(fields_seen.empty());

    boot();
    script().type("x").key(keys::kEnter).key(keys::kEsc);
    char two[51] = "A@1 B@1";
    result = ask_parameters(two);
    EXPECT_EQ(result, two);
    EXPECT_EQ(two[0], 0x1B);
    EXPECT_EQ(fields_seen.size(), 2u);
}

// ------------------------------------------------------------ titles

TEST_F(RunSelection, ACaretGivesTheCommandLineWindowItsTitleOnlyWithThePrompt) {
    struct Case {
        const char* command_line;
        const char* title;
        const char* field;
    };
    const Case cases[] = {{"^My Title", "My Title", ""}, {"-v^Other", "Other", "-v"}, {"-q", "Word Processor", "-q"}};
    for (const auto& c : cases) {
        boot();
        use_selection({.file_name = "WP.EXE", .command_line = c.command_line, .prompt = true});
        EXPECT_EQ(run().kind, Outcome::ScriptRanOut);
        EXPECT_NE(pc::screen_row_text(8).find(c.title), std::string::npos) << c.command_line;
        EXPECT_EQ(pc::screen_row_bytes(9).substr(7, 14), "Command Line: ");
        EXPECT_EQ(pc::screen_row_bytes(9).substr(21, 50), std::string(c.field) + std::string(50 - std::strlen(c.field), ' '));
        EXPECT_EQ(pc::screen_attribute(9, 21), colours.input_colour);
    }
    // Without the prompt the caret and title go to the program.
    boot();
    use_selection({.file_name = "WP.EXE", .command_line = "^My Title"});
    const Outcome o = run();
    EXPECT_EQ(o.kind, Outcome::Exited);
    EXPECT_EQ(block_command(), "WP.EXE ^My Title");
}

TEST_F(RunSelection, TheCommandLineWindowReplacesTheLineOnEnterAndKeepsItOnEscape) {
    use_selection({.file_name = "WP.EXE", .command_line = "old^T", .prompt = true});
    script().key(keys::kCtrlEnd).type("new").key(keys::kEnter);
    EXPECT_EQ(run().kind, Outcome::Exited);
    EXPECT_EQ(block_command(), "WP.EXE new");
    EXPECT_STREQ(current_menu.command_line[0], "new");

    boot();
    use_selection({.file_name = "WP.EXE", .command_line = "old^T", .prompt = true});
    script().key(keys::kCtrlEnd).type("new").key(keys::kEsc);
    const Outcome o = run();
    EXPECT_EQ(o.kind, Outcome::Returned);
    EXPECT_EQ(o.value, 0);
    EXPECT_STREQ(current_menu.command_line[0], "old^T");
    EXPECT_TRUE(block_untouched());
}

// A menu with a master password: an answer typed at a prompt is data for
// the program, so | < and > are refused (each with the error beep) at both
// kinds of prompt; ; $ & still reach the program as typed. Without a master
// password the answer is as typed, pipe and all.
TEST_F(RunSelection, AnAnswerInAMenuWithAMasterPasswordCarriesNoPipeOrRedirection) {
    struct Case {
        const char* master;
        const char* typed;
        const char* composed;
    } cases[] = {
        {"SECRET", "x | touch F", "WP.EXE x  touch F"},
        {"SECRET", "a<b>c;$d&e", "WP.EXE abc;$d&e"},
        {"", "x | touch F", "WP.EXE x | touch F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.master) + " / " + c.typed);
        boot();
        set_field(menu_header.master_password, c.master);
        use_selection({.file_name = "WP.EXE", .command_line = "", .prompt = true});
        script().clear_tones();
        script().type(c.typed).key(keys::kEnter);
        EXPECT_EQ(run().kind, Outcome::Exited);
        EXPECT_EQ(block_command(), c.composed);
        EXPECT_EQ(script().tones().empty(), c.master[0] == '\0') << "a refused character beeps";
    }
    // The prompts of the markers the same.
    boot();
    set_field(menu_header.master_password, "SECRET");
    script().type("x>y|z").key(keys::kEnter);
    char text[51] = "File: @";
    EXPECT_EQ(std::string(ask_parameters(text)), "xyz ");
}

// ------------------------------------------------------------ Direct

TEST_F(RunSelection, DirectWritesTheComposedCommandAndPauseIntoTheBlockAndEndsWithTheMenuNumber) {
    struct Case {
        std::string path, file, line;
        bool pause;
        std::string composed;
    };
    const Case cases[] = {
        {"BIN", "PROG.EXE", "", true, "BIN\\PROG.EXE"},
        {"BIN\\", "PROG.EXE", "-x", false, "BIN\\PROG.EXE -x"},   // no second backslash
        {"BIN", "", "-x", true, "BIN\\ -x"},                      // empty file name
        {"", "PROG.EXE", "a $b;c&d", false, "PROG.EXE a $b;c&d"}, // passed as typed
        {"", "", "-x", false, " -x"},
    };
    for (const auto& c : cases) {
        boot();
        use_selection({.file_name = c.file, .program_path = c.path, .command_line = c.line, .pause = c.pause}, 12);
        const Outcome o = run();
        EXPECT_EQ(o.kind, Outcome::Exited) << c.composed;
        EXPECT_EQ(o.value, 12) << c.composed;
        EXPECT_EQ(machine_bytes(block_.segment, 0, c.composed.size() + 2),
                  c.composed + std::string(1, '\0') + char(kCanary))
            << c.composed;
        EXPECT_EQ(pc::read_byte(block_.segment, 120), c.pause ? 0xFF : 0x00) << c.composed;
    }
}

TEST_F(RunSelection, DirectLogsTheCommandWhenTheLogIsOnAndEntersTheWorkingDirectory) {
    std::filesystem::create_directory("SUB");
    settings.log_enabled = -1;
    use_selection({.file_name = "WP.EXE", .working_directory = "SUB", .command_line = "a.txt"}, 3);
    const std::string before = pc::dos_getcwd();
    EXPECT_EQ(run().kind, Outcome::Exited);
    EXPECT_EQ(pc::dos_getcwd(), before + "\\SUB");
    EXPECT_EQ(log_messages(), std::vector<std::string>{"-> WP.EXE a.txt"});
    EXPECT_EQ(machine_bytes(block_.segment, 121, 15), std::string("\"WP.EXE a.txt\"\0", 15));

    // Log off: no line.
    boot();
    std::filesystem::remove("DORMEK.LOG");
    use_selection({.file_name = "WP.EXE"});
    EXPECT_EQ(run().kind, Outcome::Exited);
    EXPECT_FALSE(std::filesystem::exists("DORMEK.LOG"));
}

TEST_F(RunSelection, AWorkingDirectoryOnAnotherDriveMakesThatDriveCurrent) {
    // D: is the temporary directory, mapped the way the PC layer maps drives.
    std::filesystem::create_directory("SUB");
    ::setenv("PC_DRIVE_D", dir_.c_str(), 1);
    use_selection({.file_name = "WP.EXE", .working_directory = "D:\\SUB"});
    const Outcome o = run();
    ::unsetenv("PC_DRIVE_D");
    EXPECT_EQ(o.kind, Outcome::Exited);
    EXPECT_EQ(pc::dos_current_drive(), 3);  // 0 is A
    EXPECT_EQ(pc::dos_current_directory(3), "SUB");
}

TEST_F(RunSelection, AnUnknownWorkingDirectoryIsReportedAndTheRunGoesOn) {
    use_selection({.file_name = "WP.EXE", .working_directory = "NOWHERE"});
    EXPECT_EQ(run().kind, Outcome::ScriptRanOut);
    EXPECT_NE(pc::screen_text().find("Un-Known directory! Staying in default directory"), std::string::npos);

    boot();
    use_selection({.file_name = "WP.EXE", .working_directory = "NOWHERE"}, 4);
    const std::string before = pc::dos_getcwd();
    script().key(keys::kEnter);
    const Outcome o = run();
    EXPECT_EQ(o.kind, Outcome::Exited);
    EXPECT_EQ(o.value, 4);
    EXPECT_EQ(pc::dos_getcwd(), before);
    EXPECT_EQ(block_command(), "WP.EXE");
}

TEST_F(RunSelection, AnEmptyCommandLogsAnEmptyLineAndStartsNothing) {
    settings.log_enabled = -1;
    use_selection({});
    const Outcome o = run();
    EXPECT_EQ(o.kind, Outcome::Returned);
    EXPECT_EQ(o.value, 0);
    EXPECT_EQ(log_messages(), std::vector<std::string>{"-> "});
    // write_log copies the line to last_action; command and pause stay.
    EXPECT_EQ(machine_bytes(block_.segment, 0, 121), std::string(121, char(kCanary)));
}

TEST_F(RunSelection, AWrongPasswordRefusesTheRunAndIsLoggedWithExtendedLogging) {
    for (const bool extended : {true, false}) {
        boot();
        std::filesystem::remove("DORMEK.LOG");
        settings.log_enabled = -1;
        settings.extended_log = extended ? 0xFFFF : 0;
        use_selection({.file_name = "WP.EXE", .password = "SECRET"});
        script().type("WRONG").key(keys::kEnter);
        const Outcome o = run();
        EXPECT_EQ(o.kind, Outcome::Returned);
        EXPECT_EQ(o.value, -1);
        // command and pause_after; last_action is the log's.
        EXPECT_EQ(machine_bytes(block_.segment, 0, 121), std::string(121, char(kCanary)));
        if (extended) {
            EXPECT_EQ(log_messages(), std::vector<std::string>{"-> SECURITY Password Failed: Word Processor"});
        } else {
            EXPECT_FALSE(std::filesystem::exists("DORMEK.LOG"));
        }
    }
    // The right one runs it.
    boot();
    use_selection({.file_name = "WP.EXE", .password = "SECRET"});
    script().type("secret").key(keys::kEnter);
    EXPECT_EQ(run().kind, Outcome::Exited);
    EXPECT_EQ(block_command(), "WP.EXE");
}

TEST_F(RunSelection, ACommandTooLongForTheBlockIsRefusedWithABoxAndNothingWritten) {
    // 50 + backslash + 12 + blank + answers of 30 and 24 with their blanks: 120.
    for (const std::int16_t mode : {Direct, Batch}) {
        boot();
        settings.log_enabled = -1;
        std::filesystem::remove("DORMEK.LOG");
        use_selection({.kind = mode, .file_name = "PROGRAM1.EXE", .program_path = std::string(50, 'P'),
                       .command_line = "a@30 b@30", .prompt = true});
        script().type(std::string(30, 'x')).key(keys::kEnter).type(std::string(24, 'y')).key(keys::kEnter);
        EXPECT_EQ(run().kind, Outcome::ScriptRanOut) << mode;  // in the box's key wait
        EXPECT_NE(pc::screen_text().find("Command too long to run: more than 119 characters"), std::string::npos);
        EXPECT_TRUE(block_untouched());
        EXPECT_FALSE(std::filesystem::exists("DORMEK.LOG"));
        EXPECT_FALSE(std::filesystem::exists("_dkv.bat"));
    }
    // One answer shorter and it fits exactly: 119.
    boot();
    use_selection({.file_name = "PROGRAM1.EXE", .program_path = std::string(50, 'P'), .command_line = "a@30 b@30",
                   .prompt = true});
    script().type(std::string(30, 'x')).key(keys::kEnter).type(std::string(23, 'y')).key(keys::kEnter);
    EXPECT_EQ(run().kind, Outcome::Exited);
    EXPECT_EQ(block_command().size(), 119u);
}

// A control character, which only a crafted or converted menu file can put
// in a field, would add lines of its own to the batch file (CR, LF) or end
// it before the line that starts the launcher again (0x1A). In either mode a
// field holding one is refused with a box naming it, before anything is
// logged (the log is on), written, handed over or entered. The same
// selection without it runs, so each refusal is the character's doing.
TEST_F(RunSelection, AControlCharacterInAnyPartOfTheCommandIsRefusedBeforeAnythingIsWritten) {
    std::filesystem::create_directory("WORK");
    const Sel clean{.file_name = "WP.EXE", .program_path = "APPS", .working_directory = "WORK",
                    .command_line = "a.txt"};
    struct Field {
        const char* name;  // as the box names it
        std::string Sel::*text;
    };
    const Field fields[] = {
        {"command line", &Sel::command_line},
        {"working directory", &Sel::working_directory},
        {"program path", &Sel::program_path},
        {"file name", &Sel::file_name},
    };
    for (const std::int16_t mode : {Direct, Batch}) {
        SCOPED_TRACE(mode == Direct ? "Direct" : "Batch");
        boot();
        Sel sel = clean;
        sel.kind = mode;
        use_selection(sel);
        allow_flushes();
        ASSERT_EQ(run().kind, Outcome::Exited) << "the clean selection runs";

        for (const Field& f : fields) {
            for (const char control : {'\r', '\n', '\x1A', '\x7F'}) {
                SCOPED_TRACE(testing::Message() << f.name << ", byte " << int{control});
                boot();
                settings.log_enabled = -1;
                std::filesystem::remove("DORMEK.LOG");
                std::filesystem::remove("_dkv.bat");
                const std::string directory = pc::dos_getcwd();
                sel = clean;
                sel.kind = mode;
                (sel.*f.text).insert(1, 1, control);
                use_selection(sel);
                EXPECT_EQ(run().kind, Outcome::ScriptRanOut);  // in the box's key wait
                EXPECT_NE(pc::screen_text().find(std::string("Not run: a control character in the ") + f.name),
                          std::string::npos);
                EXPECT_FALSE(script().tones().empty()) << "no beep";

                boot();
                settings.log_enabled = -1;
                use_selection(sel);
                script().key(keys::kEnter);
                const Outcome o = run();
                EXPECT_EQ(o.kind, Outcome::Returned);
                EXPECT_EQ(o.value, -1);
                EXPECT_TRUE(block_untouched());
                EXPECT_FALSE(std::filesystem::exists("_dkv.bat"));
                EXPECT_FALSE(std::filesystem::exists("DORMEK.LOG"));
                EXPECT_EQ(pc::dos_getcwd(), directory);
            }
        }
    }
}

// What is judged is the command as the prompts and the start time leave it:
// a line kept as it was in the command-line window is refused, while a
// prompt's label and whatever follows the start time never reach the
// program and hold nothing back.
TEST_F(RunSelection, ControlCharactersCountOnlyWhereTheyWouldReachTheCommand) {
    struct Case {
        const char* what;
        std::string command_line;
        bool prompt;
        std::string composed;  // empty: refused
    };
    const Case cases[] = {
        {"kept in the command-line window", "a\rDEL *.*", true, ""},
        {"in a prompt's label", "Name\r@5", true, "WP.EXE ok "},
        {"after the start time", "-x ~24:00:00\rDEL *.*", false, "WP.EXE -x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_selection({.file_name = "WP.EXE", .command_line = c.command_line, .prompt = c.prompt});
        if (c.prompt && c.composed.empty()) script().key(keys::kEnter);
        if (c.prompt && !c.composed.empty()) script().type("ok").key(keys::kEnter);
        if (!c.prompt) script().wait_ticks(5).key(keys::kEnter);  // any key but Escape ends the wait
        const Outcome o = run();
        if (c.composed.empty()) {
            EXPECT_EQ(o.kind, Outcome::ScriptRanOut);
            EXPECT_NE(pc::screen_text().find("Not run: a control character in the command line"), std::string::npos);
            EXPECT_TRUE(block_untouched());
            continue;
        }
        EXPECT_EQ(o.kind, Outcome::Exited);
        EXPECT_EQ(block_command(), c.composed);
    }
}

TEST_F(RunSelection, EscapeDuringTheWaitPutsTheCommandPartBack) {
    use_selection({.file_name = "WP.EXE", .command_line = "-x ~24:00:00^Title"});
    script().wait_ticks(5).key(keys::kEsc);
    const Outcome o = run();
    EXPECT_EQ(o.kind, Outcome::Returned);
    EXPECT_EQ(o.value, 0);
    EXPECT_STREQ(current_menu.command_line[0], "-x ~24:00:00");
    EXPECT_TRUE(block_untouched());

    // A key other than Escape starts it at once, without the time.
    boot();
    use_selection({.file_name = "WP.EXE", .command_line = "-x ~24:00:00"});
    script().wait_ticks(5).key(keys::kEnter);
    EXPECT_EQ(run().kind, Outcome::Exited);
    EXPECT_EQ(block_command(), "WP.EXE -x");
}

TEST_F(RunSelection, AnInvalidDriveLetterStopsTheRunWithoutABox) {
    for (const char* wd : {"c:\\WORK", "Q:\\WORK"}) {
        boot();
        use_selection({.file_name = "WP.EXE", .working_directory = wd});
        const Outcome o = run();
        EXPECT_EQ(o.kind, Outcome::Returned) << wd;
        EXPECT_EQ(o.value, -1) << wd;
        EXPECT_TRUE(block_untouched()) << wd;
    }
}

// ------------------------------------------------------------- Batch

TEST_F(RunSelection, BatchWritesTheFileByDosVersionAndTypesItsNameForTheCommandProcessor) {
    const std::string cwd = pc::dos_getcwd();
    struct Case {
        const char* name;
        bool new_dos, log, pause;
        Sel sel;
        std::string expected;
    };
    const Case cases[] = {
        {"DOS 3.30-4.x, a .BAT, a drive, pause, logged",
         true, true, true,
         {.kind = Batch, .file_name = "RUN.BAT", .program_path = "C:\\APPS", .working_directory = "C:\\WORK",
          .command_line = "x"},
         "@ECHO OFF\r\nCLS\r\nC:\r\nCD C:\\WORK\r\nCALL C:\\APPS\\RUN.BAT x\r\nCD " + cwd + "\r\n" + cwd.substr(0, 1) +
             ":\r\nPAUSE\r\nDKV 3 \"C:\\APPS\\RUN.BAT x\"\x1A"},
        {"DOS 5, a .BAT: COMMAND /C",
         false, false, false,
         {.kind = Batch, .file_name = "RUN.BAT"},
         "ECHO OFF\r\nCLS\r\nCD \r\nCOMMAND /C RUN.BAT\r\nCD " + cwd + "\r\n" + cwd.substr(0, 1) + ":\r\nDKV 3\x1A"},
        {"lower-case .bat: no prefix",
         true, false, false,
         {.kind = Batch, .file_name = "run.bat", .working_directory = "WORK"},
         "@ECHO OFF\r\nCLS\r\nCD WORK\r\nrun.bat\r\nCD " + cwd + "\r\n" + cwd.substr(0, 1) + ":\r\nDKV 3\x1A"},
        {"a quoted answer is logged with single quotes",
         false, true, false,
         {.kind = Batch, .file_name = "ED.EXE", .command_line = "x"},
         "ECHO OFF\r\nCLS\r\nCD \r\nED.EXE \"a>b\" \r\nCD " + cwd + "\r\n" + cwd.substr(0, 1) +
             ":\r\nDKV 3 \"ED.EXE 'a>b' \"\x1A"},
    };
    for (const auto& c : cases) {
        boot();
        new_dos = c.new_dos;
        settings.log_enabled = c.log ? -1 : 0;
        Sel sel = c.sel;
        sel.pause = c.pause;
        if (std::string(c.name).find("quoted") != std::string::npos) {
            sel.command_line = "q@\"9";
            sel.prompt = true;
            script().type("a>b").key(keys::kEnter);
        }
        use_selection(sel, 3);
        // The slots' scan-code bytes are left as they are.
        for (int k = 0; k < 16; ++k) pc::write_byte(0x40, static_cast<std::uint16_t>(0x1F + 2 * k), 0x77);
        allow_flushes();
        const Outcome o = run();
        EXPECT_EQ(o.kind, Outcome::Exited) << c.name;
        EXPECT_EQ(o.value, 255) << c.name;
        EXPECT_EQ(read_file("_dkv.bat"), c.expected) << c.name;
        // "_dkv.bat" and a carriage return: nine keystrokes from slot 0.
        const std::string typed = "_dkv.bat\r";
        for (std::size_t k = 0; k < typed.size(); ++k) {
            EXPECT_EQ(pc::read_byte(0x40, static_cast<std::uint16_t>(0x1E + 2 * k)), std::uint8_t(typed[k])) << k;
            // (Keys typed at a prompt went through the slots with their scan codes.)
            if (!sel.prompt) {
                EXPECT_EQ(pc::read_byte(0x40, static_cast<std::uint16_t>(0x1F + 2 * k)), 0x77) << k;
            }
        }
        EXPECT_EQ(pc::read_word(0x40, 0x1A), 0x001E) << c.name;
        EXPECT_EQ(pc::read_word(0x40, 0x1C), 0x001E + 18) << c.name;
        EXPECT_EQ(pc::keyboard_count(), 9) << c.name;
        EXPECT_TRUE(block_untouched() || c.log) << c.name;  // only last_action, by the log
    }
}

TEST_F(RunSelection, ABatchNameTooLongToTypeIsRefusedBeforeAnyFileIsWritten) {
    bare_batch_name = "LONGERNAME.BAT";  // 14 characters and the carriage return: fits
    batch_file_path = "LONGERNAME.BAT";
    use_selection({.kind = Batch, .file_name = "WP.EXE"});
    allow_flushes();
    EXPECT_EQ(run().kind, Outcome::Exited);
    EXPECT_TRUE(std::filesystem::exists("LONGERNAME.BAT"));
    EXPECT_EQ(pc::keyboard_count(), 15);

    boot();
    bare_batch_name = "LONGERNAME1.BAT";
    batch_file_path = "LONGERNAME1.BAT";
    use_selection({.kind = Batch, .file_name = "WP.EXE"});
    EXPECT_EQ(run().kind, Outcome::ScriptRanOut);
    EXPECT_NE(pc::screen_text().find("Batch file name longer than 14 characters"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("LONGERNAME1.BAT"));
}

TEST_F(RunSelection, ABatchFileThatCannotBeCreatedIsReported) {
    batch_file_path = "NOSUCHDIR\\_dkv.bat";
    use_selection({.kind = Batch, .file_name = "WP.EXE"});
    EXPECT_EQ(run().kind, Outcome::ScriptRanOut);
    EXPECT_NE(pc::screen_text().find("Error creating batch file in SAFERUN()"), std::string::npos);
    EXPECT_EQ(pc::keyboard_count(), 0);
}

TEST_F(RunSelection, StuffKeyboardRefusesMoreThanFifteenKeys) {
    EXPECT_EQ(stuff_keyboard("123456789012345"), 0);
    EXPECT_EQ(pc::keyboard_count(), 15);
    EXPECT_EQ(stuff_keyboard("1234567890123456"), -1);
    EXPECT_EQ(pc::keyboard_count(), 15);  // untouched
}

// ------------------------------------------------------- from the menu

TEST_F(RunSelection, TheMenuLoopRunsADirectSelectionAndPausesWhenNothingWasStarted) {
    menu_header = default_menu_header();
    load_working_settings();
    use_selection({.file_name = "WP.EXE", .command_line = "-x"}, 5);
    script().key(keys::kEnter);
    try {
        EXECMENU();
        FAIL() << "EXECMENU returned";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.status, 5);
    }
    EXPECT_EQ(block_command(), "WP.EXE -x");

    // An empty command starts nothing: the pause box, then the menu again.
    boot();
    menu_header = default_menu_header();
    load_working_settings();
    use_selection({.pause = true}, 5);
    script().key(keys::kEnter);
    EXPECT_THROW(EXECMENU(), pc::ScriptExhausted);
    EXPECT_NE(pc::screen_text().find("Press any key to return to menu. . ."), std::string::npos);
    EXPECT_TRUE(block_untouched());
}

}  // namespace
