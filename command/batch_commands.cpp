// IF, GOTO, SHIFT and FOR; see batch_commands.h. Each handler gets the text
// after its name as typed (for FOR, with its redirections still in it) and
// returns the command's status. The words they read are split as DOS splits
// them: at blanks, with double quotes grouping a file name (pc/dos_exec.h's
// rule) and characters elsewhere, as in DOS.
#include "command/batch_commands.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "command/file_patterns.h"
#include "command/prompt.h"
#include "command/standard_streams.h"
#include "command/dos_text.h"
#include "pc/dos_exec.h"
#include "pc/dos_filesystem.h"

namespace command {
namespace {


// The text starts with the keyword, in any case, and a blank (or, for IN,
// the set's parenthesis) follows it.
bool starts_with_keyword(std::string_view text, std::string_view keyword, std::string_view followers = " \t") {
    if (text.size() <= keyword.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if (ascii_upper(text[i]) != keyword[i]) return false;
    return followers.find(text[keyword.size()]) != std::string_view::npos;
}

// Whether double quotes group a word: for a file name, which may hold
// blanks on the host; not in a comparison or a set, where DOS has them as
// characters like any other.
enum class Quotes : bool { Characters, Group };

// The word at the start of the text (after blanks), up to a blank or one
// of the stop characters (outside double quotes when they group); the text
// moves past it.
std::string_view take_word(std::string_view& text, std::string_view stops = "", Quotes quotes = Quotes::Group) {
    text = trim_left(text);
    bool quoted = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == '"' && quotes == Quotes::Group) quoted = !quoted;
        if (!quoted && (is_blank(text[i]) || stops.find(text[i]) != std::string_view::npos)) break;
    }
    const std::string_view word = text.substr(0, i);
    text.remove_prefix(i);
    return word;
}

int syntax_error() {
    write_error("Syntax error\n");
    return kStatusFailed;
}

// ---- IF ------------------------------------------------------------------------

// Each test reads its operand from the text (moving past it) and says
// whether it holds; none when the operand is not what the test takes.
using Test = std::optional<bool> (*)(const Processor&, std::string_view&);

// DOS's ERRORLEVEL n holds when the last program's status is n or more, so
// ERRORLEVEL 0 always holds. A number past 255 never does: no status
// reaches it (DOS would have cut the number to a byte, a surprise nobody
// writes on purpose).
std::optional<bool> errorlevel_test(const Processor& p, std::string_view& text) {
    const std::string_view number = take_word(text);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    const std::string_view digits = number.substr(std::min(number.find_first_not_of('0'), number.size()));
    if (digits.size() > 3) return false;
    return p.errorlevel >= (digits.empty() ? 0 : std::stoi(std::string(digits)));
}

// A device name in a directory ("IF EXIST C:\GAMES\NUL") is how DOS batch
// files ask whether the directory is there, since a directory alone is no
// file to EXIST; wildcards ask whether any file matches.
bool file_exists(const std::string& name) {
    if (has_wildcards(name)) return !matching_files(name).empty();
    if (is_dos_device(name)) return names_directory(std::string(pattern_directory(name)) + ".");
    return pc::dos_file_exists(name);
}

std::optional<bool> exist_test(const Processor&, std::string_view& text) {
    const std::string_view name = take_word(text);
    if (name.empty()) return std::nullopt;
    return file_exists(pc::unquoted(name));
}

// string1==string2, compared as typed after the line's % expansion: case
// counts and quotes are characters of the strings, so IF "%1"=="" holds
// exactly when there is no first parameter (and is false, not a syntax
// error, for a parameter that holds a quote), and IF %1==x without one is a
// syntax error, as DOS has it. Blanks may stand around the ==.
std::optional<bool> comparison_test(const Processor&, std::string_view& text) {
    const std::string_view left = take_word(text, "=", Quotes::Characters);
    text = trim_left(text);
    if (left.empty() || !text.starts_with("==")) return std::nullopt;
    text.remove_prefix(2);
    const std::string_view right = take_word(text, "", Quotes::Characters);
    return left == right;
}

struct IfTest {
    std::string_view keyword;  // upper case; matched in either case
    Test test;
};
constexpr std::array kIfTests = {
    IfTest{"ERRORLEVEL", errorlevel_test},
    IfTest{"EXIST", exist_test},
};
static_assert(kIfTests.size() == 2, "ERRORLEVEL and EXIST; anything else is a comparison");

// ---- FOR -----------------------------------------------------------------------

// The set's words: DOS separates them at blanks, commas, semicolons and
// equals signs; double quotes are characters, as in a batch file's
// parameters.
std::vector<std::string> set_words(std::string_view set) {
    std::vector<std::string> words;
    while (true) {
        std::string_view word = take_word(set, ",;=", Quotes::Characters);
        if (!word.empty()) {
            words.emplace_back(word);
        } else if (set.empty()) {
            return words;
        } else {
            set.remove_prefix(1);  // a separator
        }
    }
}

// A word with wildcards stands for the files it matches (none: the word is
// dropped, and the command does not run for it); any other word is itself
// whether or not such a file exists.
std::vector<std::string> set_items(std::string_view set) {
    std::vector<std::string> items;
    for (const std::string& word : set_words(set)) {
        if (!has_wildcards(word)) {
            items.push_back(word);
            continue;
        }
        for (std::string& match : matching_files(word)) items.push_back(std::move(match));
    }
    return items;
}

// Every %v in the command becomes the item; the variable is one character
// and case counts (%f and %F are two variables), as in DOS. False when the
// result is longer than a command line.
bool substitute(std::string_view command, char variable, std::string_view item, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < command.size(); ++i) {
        if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == variable) {
            out += item;
            ++i;
        } else {
            out += command[i];
        }
        if (out.size() > kMaxLineLength) return false;
    }
    return true;
}

struct ForLine {
    char variable = 0;
    std::string_view set;
    std::string_view command;
};

// FOR %v IN (set) DO command; none when the line is not one.
std::optional<ForLine> parse_for(std::string_view text) {
    ForLine f;
    text = trim_left(text);
    if (text.size() < 3 || text[0] != '%' || text[1] == '%' || is_blank(text[1]) || !is_blank(text[2]))
        return std::nullopt;
    f.variable = text[1];
    text = trim_left(text.substr(2));
    if (!starts_with_keyword(text, "IN", " \t(")) return std::nullopt;
    text = trim_left(text.substr(2));
    if (text.empty() || text.front() != '(') return std::nullopt;
    // The set ends at the first ")" outside quotes: sets do not nest.
    bool quoted = false;
    std::size_t close = 1;
    for (; close < text.size(); ++close) {
        if (text[close] == '"') quoted = !quoted;
        if (!quoted && text[close] == ')') break;
    }
    if (close == text.size()) return std::nullopt;
    f.set = text.substr(1, close - 1);
    text = trim_left(text.substr(close + 1));
    if (!starts_with_keyword(text, "DO")) return std::nullopt;
    f.command = trim_left(text.substr(2));
    if (f.command.empty()) return std::nullopt;
    return f;
}

}  // namespace

int if_command(Processor& p, const CommandCall& call) {
    std::string_view text = trim_left(call.rest);
    const bool negated = starts_with_keyword(text, "NOT");
    if (negated) text = trim_left(text.substr(3));
    Test test = comparison_test;
    for (const IfTest& t : kIfTests) {
        if (!starts_with_keyword(text, t.keyword)) continue;
        test = t.test;
        text.remove_prefix(t.keyword.size());
        break;
    }
    const std::optional<bool> holds = test(p, text);
    const std::string_view command = trim_left(text);
    if (!holds || command.empty()) return syntax_error();
    // A test that fails runs nothing and leaves the status as it was.
    if (*holds == negated) return p.status;
    return run_command(p, command, call.origin, call.redirected);
}

// The label is GOTO's first word, a leading colon allowed ("GOTO :END"), as
// in DOS. At the prompt there is no batch file to go to, and GOTO does
// nothing. A label that the file does not have, or no label at all, ends
// the batch file with "Label not found"; a batch file that CALLed it goes on.
int goto_command(Processor& p, const CommandCall& call) {
    BatchFile* running = call.origin == LineOrigin::Batch && !p.batches.empty() ? &p.batches.back() : nullptr;
    const BatchFile* ended = call.origin == LineOrigin::LastBatchLine ? p.ending_batch : nullptr;
    if (running == nullptr && ended == nullptr) return p.status;

    std::string_view text = trim_left(call.rest);
    if (!text.empty() && text.front() == ':') text.remove_prefix(1);
    const std::string_view label = take_word(text);
    const BatchFile& file = running != nullptr ? *running : *ended;
    const std::optional<std::uint64_t> at = find_label(file, label);
    ++p.batch_transfers;
    if (!at) {
        write_error("Label not found\n");
        if (running != nullptr) p.batches.pop_back();
        return kStatusFailed;
    }
    if (running != nullptr) {
        running->offset = *at;
    } else {
        // The last line had ended its file; the jump takes it up again.
        BatchFile again = file;
        again.offset = *at;
        p.batches.push_back(std::move(again));
    }
    return kStatusOk;
}

// %1 becomes %0, %2 %1, and so on; the word after %9 moves into %9 (every
// parameter is kept however many there are). Past the last one the
// parameters are empty. At the prompt, or on a batch file's last line
// (which has ended the file), there are no parameters to move.
int shift_command(Processor& p, const CommandCall& call) {
    if (call.origin == LineOrigin::Batch && !p.batches.empty()) {
        std::vector<std::string>& parameters = p.batches.back().parameters;
        if (!parameters.empty()) parameters.erase(parameters.begin());
    }
    return kStatusOk;
}

int for_command(Processor& p, const CommandCall& call) { return run_for(p, call.rest, call.origin); }

bool starts_with_for(std::string_view line) {
    line = trim_left(line);
    const std::string_view word = line.substr(0, std::min(line.find_first_of(" \t"), line.size()));
    return word.size() == 3 && ascii_upper(word[0]) == 'F' && ascii_upper(word[1]) == 'O' && ascii_upper(word[2]) == 'R';
}

// Each command is echoed as a batch line would be (prompt and command, not
// when it starts with @), then run as a line of its own, with its own
// redirections. A GOTO or a batch file that takes over ends the set: the
// line that held the FOR is no longer where the batch file goes on.
int run_for(Processor& p, std::string_view rest, LineOrigin origin) {
    if (p.in_for) {
        write_error("FOR cannot be nested\n");
        return p.status = kStatusFailed;
    }
    const std::optional<ForLine> f = parse_for(rest);
    if (!f) return p.status = syntax_error();
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(p.in_for);
    const std::uint64_t transfers = p.batch_transfers;
    std::string command;
    for (const std::string& item : set_items(f->set)) {
        if (!substitute(f->command, f->variable, item, command)) {
            write_error("Line too long\n");
            p.status = kStatusFailed;
            continue;
        }
        if (echo_flag(p, origin) && shows_in_echo(command)) write_output(echoed_line(command));
        run_line(p, command, origin);
        if (p.exit_requested || p.batch_transfers != transfers) break;
    }
    return p.status;
}

}  // namespace command
