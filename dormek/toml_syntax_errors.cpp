// toml++'s syntax errors in the reader's words; see toml_syntax_errors.h.
// The descriptions below are what toml++ 3.3 (the version Debian ships) says
// for each mistake, found by giving it the mistakes; "Error while parsing
// X: " names the part of the text it was reading. A later version that
// words them otherwise falls back to its own words, which are still true.
#include "dormek/toml_syntax_errors.h"

#include <iterator>
#include <vector>

namespace {

// Where the message points, from where toml++ does.
enum class Place {
    Given,          // toml++'s place is the one
    ValueStart,     // toml++ points inside a word or just after it: its first character
    Backslash,      // toml++ points after the backslash that began the escape: the backslash
    NextCharacter,  // toml++ points at the character before the byte that is not UTF-8
};

// When an entry applies: some descriptions stand for two mistakes, told
// apart by what is at the place.
enum class When {
    Anywhere,
    AtLineEnd,  // toml++ points at a line end (LF, or the CR of CR LF) or the end of the text
};

struct Rewording {
    std::string_view said;  // toml++'s description; each * stands for any run of characters
    When when;
    Place place;
    std::string_view words;  // {1}, {2}: what the first and second * stood for
};

constexpr std::string_view kNotAValue =
    "this is no value: a text is written in quotes (\"EDIT.COM\"), a number in digits, and true and false in "
    "small letters";
constexpr std::string_view kNotANumber =
    "this is no number: a number is written in digits only, a colour as 0x and two hexadecimal digits (0x1E), "
    "and a text in quotes";
constexpr std::string_view kBadEscape =
    "a backslash in \"...\" begins an escape such as \\t: write a backslash as \\\\, or put the text in single "
    "quotes, as 'C:\\DOS'";
constexpr std::string_view kNotUtf8 = "this is not UTF-8: save the file in UTF-8";
constexpr std::string_view kTableNotClosed = "a table name is not closed: end it with ], or with ]] after [[";

// In order: the first entry that matches is taken, so an entry for one
// case of a description stands before the one for all of it.
constexpr Rewording kRewordings[] = {
    // A quote not closed on its line: its line end (or the line end put
    // inside it) is a control character to toml++.
    {"Error while parsing string: unescaped control characters other than TAB (U+0009) are explicitly prohibited",
     When::AtLineEnd, Place::Given, "a text in quotes is not closed: end it with \" on the same line"},
    {"Error while parsing literal string: control characters other than TAB (U+0009) are explicitly prohibited",
     When::AtLineEnd, Place::Given, "a text in quotes is not closed: end it with ' on the same line"},
    {"Error while parsing string: encountered end-of-file", When::Anywhere, Place::Given,
     "the file ends inside a text in quotes: end the text with the quotes it begins with"},
    {"Error while parsing literal string: encountered end-of-file", When::Anywhere, Place::Given,
     "the file ends inside a text in quotes: end the text with the quotes it begins with"},
    // A key without its = or its value.
    {"Error while parsing key-value pair: expected '=', saw ':'", When::Anywhere, Place::Given,
     "a key and its value are joined by =, not by :"},
    {"Error while parsing key-value pair: expected '=', saw '*'", When::Anywhere, Place::Given,
     "a key needs = and a value after it, on its line (a key is one word, such as file_name)"},
    {"Error while parsing key-value pair: expected value, saw '*'", When::Anywhere, Place::Given,
     "there is no value after =: write one on the same line, such as 5, true or \"EDIT.COM\""},
    {"Error while parsing key-value pair: encountered end-of-file", When::Anywhere, Place::Given,
     "the file ends after a key: a key needs = and a value after it"},
    // A word not in quotes, or true and false in capitals. A word that
    // begins with t, f, i or n is taken for true, false, inf or nan.
    {"Error while parsing value: could not determine value type", When::Anywhere, Place::ValueStart, kNotAValue},
    {"Error while parsing boolean: *", When::Anywhere, Place::ValueStart, kNotAValue},
    {"Error while parsing floating-point: expected 'nan', saw '*'", When::Anywhere, Place::ValueStart, kNotAValue},
    {"Error while parsing floating-point: expected 'inf', saw '*'", When::Anywhere, Place::ValueStart, kNotAValue},
    {"Error while parsing floating-point: expected value-terminator, saw '*'", When::Anywhere, Place::ValueStart,
     kNotAValue},
    // A number that is not one: 05, a colour without its 0x (1E is the
    // start of a number with an exponent), 0X1E.
    {"Error while parsing decimal integer: leading zeroes are prohibited", When::Anywhere, Place::ValueStart,
     "a number does not begin with 0: write 5, not 05, and a colour as 0x1E"},
    {"Error while parsing decimal integer: expected digit, saw '*'", When::Anywhere, Place::ValueStart, kNotANumber},
    {"Error while parsing floating-point: expected decimal digit, saw '*'", When::Anywhere, Place::ValueStart,
     kNotANumber},
    {"Error while parsing hexadecimal integer: expected 'x', saw '*'", When::Anywhere, Place::ValueStart,
     kNotANumber},
    {"Error while parsing hexadecimal integer: expected digit, saw '*'", When::Anywhere, Place::ValueStart,
     kNotANumber},
    // A DOS path in double quotes: C:\DOS, C:\UTILS (\U begins a
    // character's number), C:\x.
    {"Error while parsing string: unknown escape sequence '*'", When::Anywhere, Place::Backslash, kBadEscape},
    {"Error while parsing string: escape sequence '*' is not supported in TOML *", When::Anywhere, Place::Backslash,
     kBadEscape},
    {"Error while parsing unicode scalar sequence: expected hex digit, saw '*'", When::Anywhere, Place::Backslash,
     kBadEscape},
    // Something after a value: a second value, or the rest of a text that
    // a quote inside it ended too soon.
    {"Error while parsing key-value pair: expected a comment or whitespace, saw '*'", When::Anywhere, Place::Given,
     "only a comment may follow the value on its line (a \" inside \"...\" is written \\\")"},
    // A table name not closed, with a blank in it, or with more ] than [.
    {"Error while parsing table header: expected ']', saw '*'", When::AtLineEnd, Place::Given, kTableNotClosed},
    {"Error while parsing table header: encountered end-of-file", When::Anywhere, Place::Given, kTableNotClosed},
    {"Error while parsing table header: expected ']', saw '*'", When::Anywhere, Place::Given,
     "a table name has no blanks: [settings], [[menu]] or [[menu.selection]]"},
    {"Error while parsing table header: expected a comment or whitespace, saw '*'", When::Anywhere, Place::Given,
     "a table name ends with as many ] as it begins with [, and only a comment may follow it on its line"},
    // A key or a table given twice; [menu] for [[menu]], or a selection
    // before the first [[menu]] (which makes menu a single table).
    {"Error while parsing key-value pair: cannot redefine existing * '*'", When::Anywhere, Place::Given,
     "{2} is given twice in its table: keep one of them"},
    {"Error while parsing table header: cannot redefine existing table '*'", When::Anywhere, Place::Given,
     "[{1}] is given twice: write all its keys under one [{1}]"},
    {"Error while parsing table header: cannot redefine existing table 'menu' as array-of-tables", When::Anywhere,
     Place::Given,
     "every menu begins with [[menu]], in double brackets, above its selections: a line above this one is "
     "[menu], or a [[menu.selection]] with no [[menu]] before it"},
    {"Error while parsing table header: cannot redefine existing array 'menu*' as table", When::Anywhere,
     Place::Given,
     "a menu begins with [[menu]] and a selection with [[menu.selection]], in double brackets, every time"},
    // A line that begins with none of what a line may begin with.
    {"Error while parsing root table: expected keys, tables, whitespace or comments, saw '*'", When::Anywhere,
     Place::Given, "a line begins with a key, a table name in [ ] or # for a comment"},
    // A file saved in another character set (Latin-1, code page 437).
    {"Encountered invalid utf-8 sequence", When::Anywhere, Place::NextCharacter, kNotUtf8},
    {"Encountered EOF during incomplete utf-8 code point sequence", When::Anywhere, Place::NextCharacter, kNotUtf8},
};
static_assert(std::size(kRewordings) == 33);

// Whether `said` is `pattern`, where each * stands for any run of
// characters (the shortest that lets the rest match); what each stood for
// is appended to `parts`.
bool matches(std::string_view pattern, std::string_view said, std::vector<std::string_view>& parts) {
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) return pattern == said;
    if (said.substr(0, star) != pattern.substr(0, star)) return false;
    for (std::size_t n = 0; star + n <= said.size(); ++n) {
        parts.push_back(said.substr(star, n));
        if (matches(pattern.substr(star + 1), said.substr(star + n), parts)) return true;
        parts.pop_back();
    }
    return false;
}

std::string filled_in(std::string_view words, const std::vector<std::string_view>& parts) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == '{' && i + 2 < words.size() && words[i + 2] == '}' && words[i + 1] >= '1' &&
            words[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(words[i + 1] - '1');
            if (n < parts.size()) text += parts[n];
            i += 2;
        } else {
            text += words[i];
        }
    }
    return text;
}

bool continues_a_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The byte where toml++'s line and column are: lines end at LF, columns
// count characters (a byte that continues one is no column of its own).
// The end of the text for a place past it.
std::size_t offset_of(std::string_view text, std::uint32_t line, std::uint32_t column) {
    std::size_t i = 0;
    for (std::uint32_t l = 1; l < line; ++l) {
        const std::size_t end = text.find('\n', i);
        if (end == std::string_view::npos) return text.size();
        i = end + 1;
    }
    for (std::uint32_t c = 1; c < column && i < text.size() && text[i] != '\n'; ++c) {
        ++i;
        while (i < text.size() && continues_a_character(text[i])) ++i;
    }
    return i;
}

void place_of(std::string_view text, std::size_t offset, std::uint32_t& line, std::uint32_t& column) {
    line = 1;
    column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if (!continues_a_character(text[i])) {
            ++column;
        }
    }
}

bool at_line_end(std::string_view text, std::size_t offset) {
    return offset >= text.size() || text[offset] == '\n' || text[offset] == '\r';
}

std::size_t line_start(std::string_view text, std::size_t offset) {
    while (offset > 0 && text[offset - 1] != '\n') --offset;
    return offset;
}

std::size_t moved(std::string_view text, std::size_t offset, Place place) {
    switch (place) {
        case Place::Given:
            break;
        case Place::ValueStart: {
            // A value that is no value has neither quotes nor characters
            // other than ASCII (toml_guard.h sees to that), so it is the
            // run of bytes back to the blank or = before it.
            const std::size_t start = line_start(text, offset);
            while (offset > start && offset <= text.size()) {
                const char before = text[offset - 1];
                if (before == ' ' || before == '\t' || before == '=') break;
                --offset;
            }
            break;
        }
        case Place::Backslash:
            for (std::size_t i = offset + 1, start = line_start(text, offset); i-- > start;) {
                if (i < text.size() && text[i] == '\\') return i;
            }
            break;
        case Place::NextCharacter:
            if (offset < text.size()) {
                ++offset;
                while (offset < text.size() && continues_a_character(text[offset])) ++offset;
            }
            break;
    }
    return offset;
}

}  // namespace

SyntaxProblem describe_syntax_error(std::string_view text, std::string_view description, std::uint32_t line,
                                    std::uint32_t column) {
    const std::size_t offset = offset_of(text, line, column);
    for (const Rewording& r : kRewordings) {
        std::vector<std::string_view> parts;
        if (r.when == When::AtLineEnd && !at_line_end(text, offset)) continue;
        if (!matches(r.said, description, parts)) continue;
        SyntaxProblem problem{line, column, filled_in(r.words, parts)};
        if (r.place != Place::Given) place_of(text, moved(text, offset, r.place), problem.line, problem.column);
        return problem;
    }
    return {line, column, std::string(description)};
}
