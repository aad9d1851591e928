// The ways out of a restricted menu that check warns of; see
// restricted_menu_checks.h. A program is known by its name alone: the last
// part of a path, in any case, without the DOS program extensions (.COM,
// .EXE, .BAT), and for the languages that are installed under their
// version (python3.11, lua5.4) without it. What a program is under some
// other name (a link, a wrapper batch file, a host's own alias) check cannot
// see; the manual page says so.
#include "dormek/restricted_menu_checks.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dormek/menu_checks.h"
#include "dormek/menu_fields.h"
#include "menu/data/menu_file_format.h"
#include "pc/cp437.h"

namespace {

// Why a program is a way out. A launcher is none by itself: it runs the
// program its command line names, so that command line is looked at.
enum class Way { Shell, Interpreter, Editor, Pager, CommandProcessor, ShellStarter, Launcher };

// What a warning calls a program of each kind, after its name: "VI is an
// editor that can start a shell", "ENV runs vi, an editor that ...".
const char* what_it_is(Way way) {
    switch (way) {
        case Way::Shell: return "a shell, which runs any program";
        case Way::Interpreter: return "an interpreter, which can run any program";
        case Way::Editor: return "an editor that can start a shell";
        case Way::Pager: return "a pager that can start a shell";
        case Way::CommandProcessor: return "the command processor, whose prompt runs any program";
        case Way::ShellStarter: return "a program that can start a shell";
        case Way::Launcher: break;  // never said: a launcher's warning names what it runs
    }
    return "";
}

struct Program {
    std::string_view name;  // small letters, as the host installs it, without a version
    Way way;
    // Also found with a version after the name: python3, python3.11, lua5.4.
    bool versioned = false;
    // A launcher's options with which it starts a shell itself (sudo -s).
    std::string_view shell_options = {};
    // A launcher that starts a shell itself unless one of these options
    // gives it a command (script -c).
    std::string_view command_options = {};
};

// Editors and pagers are here for their shell command (vi's :sh, less's !,
// nano's Execute); man shows its pages in such a pager. EDIT and EDLIN, the
// DOS editors a menu file names most (EDLIN is the first start's F9
// editor), are not here: as DOS has them they run no other program, and a
// warning on every menu that offers a text editor would bury the others.
// A host whose `edit` is mailcap's opener (it hands the file to whatever
// editor the mailcap entry names) has one of the other names the header
// comment speaks of. The launchers after the
// host's are internal commands of the command processor that run the
// command given to them.
constexpr Program kPrograms[] = {
    // Shells.
    {"sh", Way::Shell},
    {"bash", Way::Shell},
    {"rbash", Way::Shell},
    {"dash", Way::Shell},
    {"ash", Way::Shell},
    {"zsh", Way::Shell},
    {"ksh", Way::Shell},
    {"mksh", Way::Shell},
    {"pdksh", Way::Shell},
    {"oksh", Way::Shell},
    {"csh", Way::Shell},
    {"tcsh", Way::Shell},
    {"fish", Way::Shell},
    {"yash", Way::Shell},
    {"posh", Way::Shell},
    {"elvish", Way::Shell},
    {"xonsh", Way::Shell},
    {"pwsh", Way::Shell},
    // The system's own command processor: COMMAND.COM, and COMMAND, its
    // internal command that starts another.
    {"command", Way::CommandProcessor},
    // Interpreters.
    {"python", Way::Interpreter, true},
    {"pypy", Way::Interpreter, true},
    {"perl", Way::Interpreter, true},
    {"ruby", Way::Interpreter, true},
    {"irb", Way::Interpreter},
    {"lua", Way::Interpreter, true},
    {"luajit", Way::Interpreter},
    {"awk", Way::Interpreter},
    {"gawk", Way::Interpreter},
    {"mawk", Way::Interpreter},
    {"nawk", Way::Interpreter},
    {"tclsh", Way::Interpreter, true},
    {"wish", Way::Interpreter, true},
    {"expect", Way::Interpreter},
    {"node", Way::Interpreter, true},
    {"nodejs", Way::Interpreter},
    {"php", Way::Interpreter, true},
    {"guile", Way::Interpreter, true},
    // Editors.
    {"vi", Way::Editor},
    {"vim", Way::Editor},
    {"nvim", Way::Editor},
    {"gvim", Way::Editor},
    {"view", Way::Editor},
    {"vimdiff", Way::Editor},
    {"ex", Way::Editor},
    {"ed", Way::Editor},
    {"elvis", Way::Editor},
    {"nvi", Way::Editor},
    {"emacs", Way::Editor, true},
    {"jed", Way::Editor},
    {"mg", Way::Editor},
    {"jove", Way::Editor},
    {"nano", Way::Editor},
    {"pico", Way::Editor},
    {"joe", Way::Editor},
    {"jmacs", Way::Editor},
    {"jpico", Way::Editor},
    {"jstar", Way::Editor},
    {"micro", Way::Editor},
    {"mcedit", Way::Editor},
    {"kak", Way::Editor},
    {"hx", Way::Editor},
    {"sudoedit", Way::Editor},
    {"editor", Way::Editor},
    {"sensible-editor", Way::Editor},
    // Pagers.
    {"less", Way::Pager},
    {"more", Way::Pager},
    {"most", Way::Pager},
    {"pg", Way::Pager},
    {"man", Way::Pager},
    {"pager", Way::Pager},
    {"sensible-pager", Way::Pager},
    // Programs with a command or a key that starts a shell.
    {"mc", Way::ShellStarter},
    {"tmux", Way::ShellStarter},
    {"screen", Way::ShellStarter},
    {"su", Way::ShellStarter},
    {"login", Way::ShellStarter},
    {"ssh", Way::ShellStarter},
    {"lynx", Way::ShellStarter},
    {"w3m", Way::ShellStarter},
    {"gdb", Way::ShellStarter},
    {"ftp", Way::ShellStarter},
    {"mail", Way::ShellStarter},
    {"mailx", Way::ShellStarter},
    {"mutt", Way::ShellStarter},
    {"sqlite", Way::ShellStarter, true},
    {"mysql", Way::ShellStarter},
    {"psql", Way::ShellStarter},
    // Launchers.
    {"env", Way::Launcher},
    {"sudo", Way::Launcher, false, "-s -i --shell --login"},
    {"doas", Way::Launcher, false, "-s"},
    {"nice", Way::Launcher},
    {"ionice", Way::Launcher},
    {"nohup", Way::Launcher},
    {"setsid", Way::Launcher},
    {"stdbuf", Way::Launcher},
    {"timeout", Way::Launcher},
    {"xargs", Way::Launcher},
    {"script", Way::Launcher, false, {}, "-c --command"},
    {"busybox", Way::Launcher},
    {"flock", Way::Launcher},
    {"watch", Way::Launcher},
    {"chrt", Way::Launcher},
    {"taskset", Way::Launcher},
    {"call", Way::Launcher},
    {"if", Way::Launcher},
    {"for", Way::Launcher},
};
static_assert(std::size(kPrograms) == 106, "a program added or taken out: count it here");

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Every name as find_program compares it: small letters, no two alike, a
// versioned one not ending in a digit (its version is cut off before the
// comparison); options only where a launcher reads them.
constexpr bool programs_are_well_formed() {
    for (std::size_t i = 0; i < std::size(kPrograms); ++i) {
        const Program& p = kPrograms[i];
        if (p.name.empty()) return false;
        for (const char c : p.name)
            if (!((c >= 'a' && c <= 'z') || is_digit(c) || c == '-')) return false;
        if (p.versioned && is_digit(p.name.back())) return false;
        if (p.way != Way::Launcher && (!p.shell_options.empty() || !p.command_options.empty())) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (kPrograms[j].name == p.name) return false;
    }
    return true;
}
static_assert(programs_are_well_formed());

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The program a word names as the table names it: the last part of a DOS
// or host path, in small letters, without a DOS program extension; a
// trailing dot, which DOS drops, dropped too.
std::string bare_name(std::string_view word) {
    if (const std::size_t cut = word.find_last_of("\\/:"); cut != std::string_view::npos) word.remove_prefix(cut + 1);
    std::string name;
    for (const char c : word) name += ascii_lower(c);
    for (const std::string_view extension : {".com", ".exe", ".bat"})
        if (ends_with(name, extension)) {
            name.resize(name.size() - extension.size());
            break;
        }
    while (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

const Program* find_program(std::string_view word) {
    std::string name = bare_name(word);
    for (const Program& p : kPrograms)
        if (p.name == name) return &p;
    // A version after the name: digits and dots.
    std::size_t end = name.size();
    while (end > 0 && (is_digit(name[end - 1]) || name[end - 1] == '.')) --end;
    if (end == 0 || end == name.size()) return nullptr;
    name.resize(end);
    for (const Program& p : kPrograms)
        if (p.versioned && p.name == name) return &p;
    return nullptr;
}

bool is_option_of(std::string_view options, std::string_view word) {
    while (!options.empty()) {
        const std::size_t blank = options.find(' ');
        const std::string_view option = options.substr(0, blank);
        if (word == option || (option.starts_with("--") && word.starts_with(std::string(option) + "="))) return true;
        if (blank == std::string_view::npos) break;
        options.remove_prefix(blank + 1);
    }
    return false;
}

using Words = std::vector<std::string>;

// A command line as the command processor splits it: stages at a | outside
// double quotes, words at blanks. The double quotes go; single quotes at a
// word's ends go too, for the launchers that hand a word on to a host
// shell (script -c 'vi notes').
std::vector<Words> stages_of(std::string_view line) {
    std::vector<Words> stages(1);
    std::string word;
    bool quoted = false;
    const auto end_word = [&] {
        std::string_view w = word;
        while (!w.empty() && w.front() == '\'') w.remove_prefix(1);
        while (!w.empty() && w.back() == '\'') w.remove_suffix(1);
        if (!w.empty()) stages.back().emplace_back(w);
        word.clear();
    };
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '|') {
            end_word();
            stages.emplace_back();
        } else if (!quoted && (c == ' ' || c == '\t')) {
            end_word();
        } else {
            word += c;
        }
    }
    end_word();
    return stages;
}

std::string shown(std::string_view cp437) { return pc::cp437_to_utf8(cp437); }

// What a launcher hands out when run with `words`, said after its name
// ("runs vi, an editor that can start a shell", "starts a shell with -s"),
// or nothing. Every word is looked at, not only the first that is no
// option: an option's value (sudo -u root vi) looks like any other word,
// and a launcher named on the command line (sudo env vi) hands on in turn.
std::optional<std::string> launched(const Program& launcher, const Words& words) {
    const Program* current = &launcher;
    std::string current_name;  // empty while it is `launcher` itself
    bool command_given = false;
    const auto by_current = [&](const std::string& what) {
        return current_name.empty() ? what : "runs " + shown(current_name) + ", which " + what;
    };
    for (const std::string& word : words) {
        if (is_option_of(current->shell_options, word)) return by_current("starts a shell with " + shown(word));
        if (is_option_of(current->command_options, word)) {
            command_given = true;
            continue;
        }
        const Program* named = find_program(word);
        if (named == nullptr) continue;
        if (named->way != Way::Launcher) return "runs " + shown(word) + ", " + what_it_is(named->way);
        current = named;
        current_name = word;
        command_given = false;
    }
    if (!current->command_options.empty() && !command_given)
        return by_current("starts a shell, since no command is given to it with " +
                          std::string(current->command_options.substr(0, current->command_options.find(' '))));
    return std::nullopt;
}

// What the program a word names hands out, said after the word, with the
// rest of its command line: "is an editor ...", "runs vi, an editor ...".
std::optional<std::string> handed_out(const std::string& program, const Words& words) {
    const Program* p = find_program(program);
    if (p == nullptr) return std::nullopt;
    if (p->way != Way::Launcher) return std::string("is ") + what_it_is(p->way);
    return launched(*p, words);
}

constexpr char kWayOut[] = "; in a menu with a master password, that is a way out of the menu";

std::string text_field(const RecordField& field, const std::uint8_t* base, int selection) {
    return std::get<std::string>(read_field(field, base, selection));
}

const RecordField& selection_field(const char* key) { return *find_field(selection_fields(), key); }

void warn_of_selection(const MenuRecord& record, int m, int s, Problems& problems) {
    const auto* base = reinterpret_cast<const std::uint8_t*>(&record);
    const std::string file = text_field(selection_field("file_name"), base, s);
    std::string line = text_field(selection_field("command_line"), base, s);
    // The start time after a tilde never reaches the program.
    line.resize(std::min(line.size(), line.find('~')));
    const std::vector<Words> stages = stages_of(line);
    const Program* program = find_program(file);
    const bool prompted = record.prompt_command_line[s] != 0;

    std::optional<std::string> in_line;
    if (program != nullptr && program->way != Way::Launcher) {
        problems.warn(Place{m, s, "file_name"}, shown(file) + " is " + what_it_is(program->way) + kWayOut);
    } else if (program != nullptr && prompted) {
        // What its user types (the whole line, or the answers that take its
        // place) names the program it runs.
        problems.warn(Place{m, s, "prompt_command_line"},
                      shown(file) +
                          " runs the program its command line names, and that command line is typed at a prompt: "
                          "any program can be named there, a shell too" +
                          kWayOut);
    } else if (program != nullptr) {
        if (const auto what = launched(*program, stages.front())) in_line = shown(file) + " " + *what;
    }
    // A program after a | in the command line runs too, whatever runs
    // before it.
    for (std::size_t i = 1; i < stages.size() && !in_line; ++i) {
        const Words& words = stages[i];
        if (words.empty()) continue;
        const Words rest(words.begin() + 1, words.end());
        if (const auto what = handed_out(words.front(), rest))
            in_line = "the command line pipes into " + shown(words.front()) + ", which " + *what;
    }
    if (in_line) problems.warn(Place{m, s, "command_line"}, *in_line + kWayOut);
}

// F9 in the selection editor runs the editor's name, then the batch file's
// path: the first word is the program, any others its options.
void warn_of_editor(const MenuFileHeader& header, Problems& problems) {
    const RecordField& field = *find_field(settings_fields(), "editor_name");
    const std::string editor = text_field(field, reinterpret_cast<const std::uint8_t*>(&header), -1);
    const Words words = stages_of(editor).front();
    if (words.empty()) return;
    const Words rest(words.begin() + 1, words.end());
    if (const auto what = handed_out(words.front(), rest))
        problems.warn(Place{-1, -1, field.key},
                      "F9 in the selection editor starts " + shown(words.front()) + ", which " + *what + kWayOut);
}

}  // namespace

void warn_of_ways_out(const MenuDocument& document, Problems& problems) {
    const RecordField& password = *find_field(settings_fields(), "master_password");
    if (text_field(password, reinterpret_cast<const std::uint8_t*>(&document.header), -1).empty()) return;
    warn_of_editor(document.header, problems);
    for (std::size_t m = 0; m < document.menus.size(); ++m) {
        const MenuRecord& record = document.menus[m];
        // Only these two kinds run a program; the others show a screen or
        // open a menu.
        for (int s = 0; s < selections_in(record); ++s)
            if (record.kind[s] == Direct || record.kind[s] == Batch)
                warn_of_selection(record, static_cast<int>(m), s, problems);
    }
}
