// Splitting a command line into the commands of a pipe and their
// redirections; see command_line.h. Words are split later, per command, by
// pc/dos_exec.cpp's command_tail_words, which knows the same quotes.
#include "command/command_line.h"
#include "command/dos_text.h"

#include <algorithm>

#include "pc/dos_exec.h"

namespace command {
namespace {

constexpr std::string_view kSyntaxError = "Syntax error";

bool is_operator(char c) { return c == '|' || c == '<' || c == '>'; }

bool blank_text(std::string_view s) {
    for (char c : s)
        if (!is_blank(c)) return false;
    return true;
}

// A file name after a redirection: blanks before it are skipped; it ends at
// a blank or an operator outside quotes. Returns it as typed (quotes kept)
// and moves i past it.
std::string take_target(std::string_view line, std::size_t& i) {
    while (i < line.size() && is_blank(line[i])) ++i;
    std::string target;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (!quoted && (is_blank(c) || is_operator(c))) break;
        if (c == '"') quoted = !quoted;
        target += c;
    }
    return target;
}

}  // namespace

ParsedLine parse_command_line(std::string_view line) {
    ParsedLine parsed;
    if (blank_text(line)) return parsed;
    Stage stage;
    bool quoted = false;
    const auto fail = [&parsed] {
        parsed.stages.clear();
        parsed.error = kSyntaxError;
        return parsed;
    };
    const auto end_stage = [&]() -> bool {
        if (blank_text(stage.text)) return false;
        parsed.stages.push_back(std::move(stage));
        stage = Stage{};
        return true;
    };

    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') quoted = !quoted;
        if (quoted || !is_operator(c)) {
            stage.text += c;
            ++i;
            continue;
        }
        if (c == '|') {
            if (!end_stage()) return fail();
            ++i;
            continue;
        }
        // '<', '>' or '>>'
        const bool output = c == '>';
        const bool append = output && i + 1 < line.size() && line[i + 1] == '>';
        i += append ? 2 : 1;
        const std::string target = pc::unquoted(take_target(line, i));
        if (target.empty()) return fail();
        if (output) {
            stage.output = target;
            stage.append = append;
        } else {
            stage.input = target;
        }
    }
    if (!end_stage()) return fail();
    return parsed;
}

std::vector<std::string> batch_parameters(std::string_view tail) {
    constexpr std::string_view kDelimiters = " \t,;=";
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        i = tail.find_first_not_of(kDelimiters, i);
        if (i == std::string_view::npos) return words;
        const std::size_t end = std::min(tail.find_first_of(kDelimiters, i), tail.size());
        words.emplace_back(tail.substr(i, end - i));
        i = end;
    }
}

}  // namespace command
