// Running a selection (SAFERUN): the selection's password, the parameter and
// command-line prompts, the composed command and its limits (its length, and
// no control characters in it or in the working directory), the drive
// checks, the working directory, the log line, and the two hand-overs: a
// Direct command written into the launcher's block, or a Batch file whose
// name is typed into the BIOS keyboard buffer for the command processor.
// The start time is timed_execution.cpp's, the drive checks drive_checks.cpp's,
// the block menu/state/handoff.cpp's, the password prompt the screen
// toolkit's (menu/screen/password_prompt.h).
//
// Positions are (row, column) on the 80 x 25 screen. A run works on one
// SelectionRun, its own copies of the selection's fields, which the steps
// of SAFERUN fill in turn. Its command line is the run's, so answers longer
// than the 50 characters a selection's command_line holds still reach the
// program whole; the menu in memory gets the changes the run makes, cut to
// its 50, and the menu file never does.
#include "menu/launch/run_selection.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "menu/data/menu_file_format.h"
#include "menu/data/text_fields.h"
#include "menu/launch/drive_checks.h"
#include "menu/launch/timed_execution.h"
#include "menu/screen/field_editor.h"
#include "menu/screen/form.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/password_prompt.h"
#include "menu/screen/video.h"
#include "menu/state/activity_log.h"
#include "menu/state/handoff.h"
#include "menu/state/startup_globals.h"
#include "menu/state/working_settings.h"
#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/dos_file.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"

namespace {

constexpr int kFieldMax = 50;  // the command line and the widest parameter field
constexpr char kAskWholeLine = 0x7F;
constexpr char kAborted = 0x1B;

// The run's command line: at most kComposedCommandMax characters (anything
// longer could not be composed into a command anyway), plus the 8 characters
// and NUL that a "~~" time field may write right after the last one.
constexpr std::size_t kLineRoom = kComposedCommandMax + 1 + 8 + 1;

// The answers of the last ask_parameters.
char parameter_answers[kComposedCommandMax + 1] = {};

// Into the menu held in memory; cut to the field's 50 characters.
void set_command_line(int index, const char* text) { set_field(current_menu.command_line[index], text); }

// The prompts' window: rows 8-10, columns 5-75, its field on row 9 after
// the label that starts at column 7. The edit is repeated until Enter,
// Ctrl-Enter or Escape, with the text typed so far; the buffer has room for
// width + 1 bytes.
constexpr int kPromptRow = 9, kLabelColumn = 7;

int ask_in_window(const char* title, const char* label, char* buffer, int width) {
    // In a menu with a master password an answer is data for the
    // selection's program: a pipe or a redirection would hand the command
    // processor any program along PATH. ; $ ` and & reach the program as
    // typed, as they always do.
    const RefusedCharacters refused(menu_header.master_password[0] != '\0' ? "|<>" : nullptr);
    const FormField field{
        .spec = {.row = kPromptRow, .column = kLabelColumn + static_cast<int>(std::strlen(label)), .width = width},
        .text = buffer,
        .label = {kPromptRow, kLabelColumn, label}};
    const Form form{.top = 8, .left = 5, .bottom = 10, .right = 75, .title = title, .fields = {&field, 1},
                    .rule = FormRule::OneLine};
    const OpenForm open(form);
    open.show_values();
    move_cursor(field.spec.row, field.spec.column);
    cursor_on();
    const int key = open.run();
    cursor_off();
    return key;
}

// The composed command: path, a backslash unless the path is empty or ends
// in one, the file name, then a blank and the command line when there is one.
std::string compose(const std::string& path, const std::string& file, const char* line) {
    std::string composed = path;
    if (!path.empty() && path.back() != '\\') composed += '\\';
    composed += file;
    if (line[0] != '\0') {
        composed += ' ';
        composed += line;
    }
    return composed;
}

// A byte below 32, or 127. In the batch file a CR or LF would start a line of
// its own that the command processor runs, and a 0x1A would end the file
// before the line that starts the launcher again; in the launcher's command
// they are bytes no typed command line holds. The field editor cannot enter
// them, so only a crafted or converted menu file brings them here.
bool holds_control_character(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127;
    });
}

// Refuses the run when the text holds a control character, with a box that
// names the field: the menu's author then knows which one to mend, and a
// field's name keeps the message to one short line. The bytes themselves are
// not shown: the box would draw them as code page 437 glyphs (a CR is a
// musical note), which say less than the field's name does.
bool refused_for_control_character(const char* field, std::string_view text) {
    if (!holds_control_character(text)) return false;
    char message[64];
    std::snprintf(message, sizeof message, "Not run: a control character in the %s", field);
    error_beep();
    message_box(" Error ", message);
    return true;
}

// A "X:" at the start of a text names drive X - 64 (A is 1); a lower-case
// letter gives a number DOS does not have, and the check refuses it.
int checked_drive(const std::string& text) {
    if (text.size() < 2 || text[1] != ':') return 0;
    return check_drive(static_cast<unsigned char>(text[0]) - 64);
}

}  // namespace

void reset_parameter_answers() { parameter_answers[0] = '\0'; }

const char* ask_parameters(char* text) {
    if (std::strchr(text, '@') == nullptr) {
        text[0] = kAskWholeLine;
        text[1] = '\0';
        return text;
    }
    char label[kFieldMax + 1 + 1] = {};
    std::size_t label_length = 0;
    std::string result;
    bool found = false;
    auto add_label = [&](char c) {
        if (label_length + 1 < sizeof label) label[label_length++] = c;
        label[label_length] = '\0';
    };
    std::size_t i = 0;
    while (text[i] != '\0') {
        if (text[i] == '\\' && text[i + 1] == '@') {
            add_label('@');
            i += 2;
            continue;
        }
        add_label(text[i]);
        ++i;
        if (text[i] != '@') continue;

        found = true;
        ++i;
        const bool quoted = text[i] == '"';
        if (quoted) ++i;
        int width = kFieldMax;
        if (text[i] >= '0' && text[i] <= '9') {
            width = 0;
            // Any number of digits; above 50 is 50 (and the value stops
            // growing there, so a long run of digits cannot overflow).
            for (; text[i] >= '0' && text[i] <= '9'; ++i) width = std::min(width * 10 + (text[i] - '0'), kFieldMax + 1);
            width = std::min(width, kFieldMax);
        }
        // A width of 0 is a field of no cells: it takes no characters, and
        // Enter gives an empty answer (quotes and blank still added), which is
        // what a menu's author who wrote "@0" can only have meant.
        char answer[kFieldMax + 1] = {};
        const int key = ask_in_window("", label, answer, width);
        if (key == key::kEscape) {
            text[0] = kAborted;
            return text;
        }
        const std::size_t adds = std::strlen(answer) + (quoted ? 2 : 0) + 1;
        if (result.size() + adds > kComposedCommandMax) {
            // Cut answers would run the program with other arguments than
            // typed: the run is refused as if aborted, after saying why.
            error_beep();
            message_box(" Error ", "The answers do not fit in a command line");
            text[0] = kAborted;
            return text;
        }
        if (quoted) result += '"';
        result += answer;
        if (quoted) result += '"';
        result += ' ';
        label_length = 0;
        label[0] = '\0';
    }
    if (found) {
        std::memcpy(parameter_answers, result.c_str(), result.size() + 1);
        return parameter_answers;
    }
    for (char* p = text; *p != '\0'; ++p)
        if (p[0] == '\\' && p[1] == '@') *p = ' ';
    return text;
}

int stuff_keyboard(const char* text) {
    const std::size_t n = std::strlen(text);
    if (n > kStuffedKeysMax) return -1;
    flush_keys();
    // Each byte goes in as the BIOS itself would see it: through segment 0,
    // the low byte of slot k only, the scan-code bytes left as they are.
    for (std::size_t k = 0; k < n; ++k)
        pc::far_copy(1, pc::FarPointer::near(text + k),
                     pc::FarPointer::machine(0, static_cast<std::uint16_t>(0x41E + 2 * k)));
    const std::uint8_t head = 0x1E;
    const auto tail = static_cast<std::uint8_t>(0x1E + 2 * n);
    pc::far_copy(1, pc::FarPointer::near(&head), pc::FarPointer::machine(0, 0x41A));
    pc::far_copy(1, pc::FarPointer::near(&tail), pc::FarPointer::machine(0, 0x41C));
    return 0;
}

std::string batch_file_text(const char* working_directory, const char* composed, const std::string& menu_directory,
                            bool pause, int menu_number) {
    std::vector<std::string> lines;
    lines.push_back(new_dos ? "@ECHO OFF" : "ECHO OFF");
    lines.push_back("CLS");
    if (working_directory[0] != '\0' && working_directory[1] == ':') lines.push_back(std::string(1, working_directory[0]) + ":");
    lines.push_back(std::string("CD ") + working_directory);
    std::string run;
    if (std::strstr(composed, ".BAT") != nullptr) run = new_dos ? "CALL " : "COMMAND /C ";
    lines.push_back(run + composed);
    lines.push_back("CD " + menu_directory);
    lines.push_back(menu_directory.substr(0, 1) + ":");
    if (pause) lines.push_back("PAUSE");
    std::string last = "DKV " + std::to_string(menu_number);
    if (settings.log_enabled != 0) {
        // The quoted command is only the text the menu program logs on the
        // way back. A double quote inside it (a quoted answer) would end the
        // quoting early and leave the rest of the command, redirections
        // included, for the command processor to act on; it is written as
        // a single quote instead.
        std::string logged = composed;
        for (char& c : logged)
            if (c == '"') c = '\'';
        last += " \"" + logged + "\"";
    }
    last += '\x1A';
    lines.push_back(last);

    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size()) text += "\r\n";
    }
    return text;
}

namespace {

// What one run works on. The record's fields are read once, as field_text
// bounds them; everything after is the run's own, and the menu in memory
// gets only the command line back (set_command_line).
struct SelectionRun {
    int index = 0;
    // The fields that reach the batch file or the block as they stand.
    std::string working_directory;
    std::string program_path;
    std::string file_name;
    // The record's command line, caret and title included.
    std::string command_line;
    // The command line up to its caret, as read: what the prompts ask about.
    std::string command_part;
    // The prompts' window title: the text after the caret, else the
    // description; at most 50 characters.
    std::string title;
    // The command part as the prompts leave it (ask_parameters may blank a
    // backslash in it; the whole-line prompt edits it). The menu in memory
    // keeps it when the wait for the start time is given up.
    std::array<char, kFieldMax + 1> part{};
    // The run's command line: the record's, the prompts' answers, or the
    // line typed; then cut at its tilde by the start time.
    std::array<char, kLineRoom> line{};
    // The command the launcher or the batch file runs.
    std::string composed;
};

// 2. The selection's own password: false when it has one and the user did
// not give it.
bool password_given(int index) {
    const std::string password = field_text(current_menu.password[index]);
    if (password.empty() || password_prompt(password.c_str()) == 0) return true;
    if (extended_logging())
        write_log("SECURITY Password Failed: %s", field_text(current_menu.description[index]).c_str());
    return false;
}

// 3. Working copies; the command part and the window title. The run's
// command line is, without the prompt, the whole text, caret and title
// included.
SelectionRun working_copy(int index) {
    SelectionRun run;
    run.index = index;
    run.working_directory = field_text(current_menu.working_directory[index]);
    run.program_path = field_text(current_menu.program_path[index]);
    run.file_name = field_text(current_menu.file_name[index]);
    run.command_line = field_text(current_menu.command_line[index]);
    const std::size_t caret = run.command_line.find('^');
    run.command_part = run.command_line.substr(0, caret);
    run.title = caret == std::string::npos ? field_text(current_menu.description[index])
                                           : run.command_line.substr(caret + 1);
    run.title.resize(std::min(run.title.size(), static_cast<std::size_t>(kFieldMax)));
    set_text(run.part, run.command_part.c_str());
    set_text(run.line, run.command_line.c_str(), kFieldMax);
    return run;
}

// The fields that reach the batch file or the block as they stand are
// refused before any prompt asks for something that could not run. The
// command line is checked once the prompts have made it
// (command_line_refused).
bool fields_refused(const SelectionRun& run) {
    return refused_for_control_character("working directory", run.working_directory) ||
           refused_for_control_character("program path", run.program_path) ||
           refused_for_control_character("file name", run.file_name);
}

// 4. Parameters, or the whole command line. False when the user pressed
// Escape (or the answers could not be run).
bool prompt_for_command_line(SelectionRun& run) {
    if (current_menu.prompt_command_line[run.index] == 0) return true;
    const char* asked = ask_parameters(run.part.data());
    if (asked[0] == kAborted) return false;
    if (asked[0] == kAskWholeLine) {
        set_text(run.part, run.command_part.c_str());
        const int key = ask_in_window(run.title.c_str(), "Command Line: ", run.part.data(), kFieldMax);
        if (key == key::kEscape) return false;
        set_command_line(run.index, run.part.data());
        set_text(run.line, run.part.data(), kFieldMax);
    } else {
        set_text(run.line, asked, kComposedCommandMax);
        set_command_line(run.index, run.line.data());
    }
    return true;
}

// The command line as the prompts left it, up to its first tilde: all of
// it that run_at_time keeps (it cuts the line there), so with the three
// fields of fields_refused every byte of the composed command has been
// checked before anything is logged, written or handed over. Checked before
// the wait, so a run that cannot go ahead does not keep the user waiting
// for its time.
bool command_line_refused(const SelectionRun& run) {
    const std::string_view kept_line(run.line.data(), std::strcspn(run.line.data(), "~"));
    return refused_for_control_character("command line", kept_line);
}

// 5. The start time. False when the user gave up waiting: the menu in
// memory then keeps the command part.
bool start_time_reached(SelectionRun& run) {
    if (run_at_time(run.line.data(), run.line.size()) != 0) {
        set_command_line(run.index, run.part.data());
        return false;
    }
    set_command_line(run.index, run.line.data());
    return true;
}

// 6. The command, refused whole when the block could not hold it.
bool compose_command(SelectionRun& run) {
    run.composed = compose(run.program_path, run.file_name, run.line.data());
    if (run.composed.size() <= kComposedCommandMax) return true;
    error_beep();
    message_box(" Error ", "Command too long to run: more than 119 characters");
    return false;
}

// 7. Drive checks: the working directory's drive, then the command's. A
// drive that is not ready has had check_drive's box; an invalid one none.
bool drives_ready(const SelectionRun& run) {
    return checked_drive(run.working_directory) == 0 && checked_drive(run.composed) == 0;
}

// 8. Direct commands start in the working directory.
void enter_working_directory(const SelectionRun& run) {
    const std::string& directory = run.working_directory;
    if (directory.empty()) return;
    if (pc::dos_change_directory(directory) != 0) {
        error_beep();
        message_box(" Error ", "Un-Known directory! Staying in default directory");
    } else if (directory[1] == ':') {
        pc::dos_select_drive(static_cast<unsigned char>(directory[0]) - 'A');
    }
}

bool pauses_on_return(const SelectionRun& run) { return current_menu.pause_on_return[run.index] != 0; }

// 11. Direct: the command into the launcher's block, and the menu program
// ends with the menu's number.
[[noreturn]] void hand_over_direct(const SelectionRun& run) {
    clear_screen(7);
    move_cursor(0, 0);
    cursor_on();
    // Started by hand there is no block, and the command goes nowhere,
    // as before: the launcher is the one that runs commands.
    handoff_write_command(run.composed.c_str(), pauses_on_return(run));
    set_border_colour(0);
    pc::exit_program(current_menu.menu_number);
}

// Binary: the bytes are exactly the table's, CR LF and the final 0x1A. The
// file counts as written only once it is closed, when its last bytes go out.
bool write_batch_file(const std::string& text) {
    DosFile file(found_batch_file(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    return file.close() && written;
}

// 12. Batch: the batch file, and its name typed for the command processor.
// Returns only after a failure (-1). The name and a carriage return must fit
// in the keyboard buffer; a longer DKVBAT name is refused here, before any
// file is written, since half a name typed would run some other command.
int hand_over_batch(const SelectionRun& run) {
    const std::string typed = bare_batch_name + "\r";
    if (typed.size() > kStuffedKeysMax) {
        error_beep();
        message_box(" Error ", "Batch file name longer than 14 characters");
        return -1;
    }
    // The current directory is held whole (DOS's 66-byte buffer would cut a
    // deep host directory, and the batch file would come back elsewhere).
    const std::string menu_directory = pc::dos_getcwd();
    const std::string text = batch_file_text(run.working_directory.c_str(), run.composed.c_str(), menu_directory,
                                             pauses_on_return(run), current_menu.menu_number);
    if (!write_batch_file(text)) {
        error_beep();
        message_box(" Error ", "Error creating batch file in SAFERUN()");
        message_box(" Error ", found_batch_file().c_str());
        return -1;
    }
    clear_screen(7);
    move_cursor(0, 0);
    flush_keys();
    stuff_keyboard(typed.c_str());
    cursor_on();
    set_border_colour(0);
    pc::exit_program(255);
}

}  // namespace

int SAFERUN(int index, int mode) {
    cursor_off();
    if (index < 0 || index >= kMaxSelections || (mode != Direct && mode != Batch)) return -1;
    if (!password_given(index)) return -1;
    SelectionRun run = working_copy(index);
    if (fields_refused(run)) return -1;
    if (!prompt_for_command_line(run)) return 0;
    if (command_line_refused(run)) return -1;
    if (!start_time_reached(run)) return 0;
    if (!compose_command(run)) return -1;
    if (!drives_ready(run)) return -1;
    if (mode == Direct) enter_working_directory(run);
    // 9. The log line, an empty command included.
    if (settings.log_enabled != 0) write_log("%s", run.composed.c_str());
    // 10. Nothing to start.
    if (run.composed.empty()) return 0;
    if (mode == Direct) hand_over_direct(run);
    return hand_over_batch(run);
}
