// Where quoted texts and comments are, and the characters outside them; see
// toml_guard.h. Positions count lines from LF to LF and columns in
// characters, as toml++ does. A text that is wrong in some other way (a
// quote never closed, a byte in quotes that is no UTF-8) is left for toml++
// to report.
#include "dormek/toml_guard.h"

#include "dormek/text_encoding.h"

namespace {

enum class Where {
    Outside,
    Comment,
    Basic,         // "..."
    Literal,       // '...'
    MultiBasic,    // """..."""
    MultiLiteral,  // '''...'''
};

// The length of the UTF-8 sequence a byte starts; 1 for one that starts none
// (toml++ reports broken sequences itself).
std::size_t sequence_length(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Whether `sequence` (sequence_length's bytes from its lead, or fewer at
// the end of the text) is one whole character: a byte of another character
// set (Latin-1's é) is not, and neither is what follows it.
bool is_whole_sequence(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() < 2 || sequence.size() != sequence_length(lead)) return false;
    for (std::size_t k = 1; k < sequence.size(); ++k)
        if ((static_cast<unsigned char>(sequence[k]) & 0xC0) != 0x80) return false;
    return true;
}

bool is_blank_or_line_end(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string shown(std::string_view sequence) {
    std::string bytes;
    UnmappedCharacter character;
    // The character as a message shows one; one that code page 437 has
    // also shows in quotes with its number.
    if (!utf8_to_cp437(sequence, bytes, &character)) return describe_character(character);
    return "\"" + std::string(sequence) + "\"";
}

}  // namespace

std::optional<UnsafeCharacter> find_unsafe_character(std::string_view text) {
    Where where = Where::Outside;
    bool after_line_end_backslash = false;  // in a """ text, skipping blanks and line ends
    std::uint32_t line = 1, column = 1;
    std::size_t i = 0;
    const auto quotes_at = [&](std::size_t at, char quote) {
        std::size_t n = 0;
        while (at + n < text.size() && text[at + n] == quote) ++n;
        return n;
    };
    const auto step = [&](std::size_t bytes) {
        for (std::size_t k = 0; k < bytes && i < text.size(); ++k) {
            const auto b = static_cast<unsigned char>(text[i]);
            i += b >= 0x80 ? sequence_length(b) : 1;
            if (b == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
    };
    while (i < text.size()) {
        const char c = text[i];
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            const std::string_view sequence = text.substr(i, sequence_length(b));
            if (where == Where::Outside)
                return UnsafeCharacter{line, column,
                                       shown(sequence) +
                                           " stands outside quotes; only quoted texts and comments may have "
                                           "characters other than ASCII"};
            // toml++ stops at a byte that is no UTF-8 with an error of its
            // own, and reads nothing after it; followed further, such a
            // byte would take the closing quote with it.
            if (!is_whole_sequence(sequence)) return std::nullopt;
            if (after_line_end_backslash)
                return UnsafeCharacter{line, column,
                                       "the line-ending backslash before " + shown(sequence) +
                                           " cannot be read here; join the lines instead"};
            step(1);
            continue;
        }
        if (after_line_end_backslash && !is_blank_or_line_end(c)) after_line_end_backslash = false;
        switch (where) {
            case Where::Outside:
                if (c == '#') {
                    where = Where::Comment;
                } else if (c == '"' || c == '\'') {
                    const bool multi = quotes_at(i, c) >= 3;
                    where = c == '"' ? (multi ? Where::MultiBasic : Where::Basic)
                                     : (multi ? Where::MultiLiteral : Where::Literal);
                    if (multi) {
                        step(3);
                        continue;
                    }
                }
                break;
            case Where::Comment:
                if (c == '\n') where = Where::Outside;
                break;
            case Where::Basic:
                if (c == '\\' && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0x80) {
                    step(2);
                    continue;
                }
                if (c == '"' || c == '\n') where = Where::Outside;
                break;
            case Where::Literal:
                if (c == '\'' || c == '\n') where = Where::Outside;
                break;
            case Where::MultiBasic:
                if (c == '\\' && i + 1 < text.size()) {
                    const auto next = static_cast<unsigned char>(text[i + 1]);
                    if (next >= 0x80) {
                        step(1);
                        return UnsafeCharacter{line, column,
                                               "a backslash before " + shown(text.substr(i, sequence_length(next))) +
                                                   ": no escape begins with it"};
                    }
                    if (is_blank_or_line_end(static_cast<char>(next))) {
                        after_line_end_backslash = true;
                        step(1);
                    } else {
                        step(2);
                    }
                    continue;
                }
                [[fallthrough]];
            case Where::MultiLiteral:
                if (const char quote = where == Where::MultiBasic ? '"' : '\''; c == quote) {
                    // A run of three quotes or more ends the text; one or
                    // two more than three are part of it.
                    const std::size_t run = quotes_at(i, quote);
                    if (run >= 3) where = Where::Outside;
                    step(run);
                    continue;
                }
                break;
        }
        step(1);
    }
    return std::nullopt;
}
