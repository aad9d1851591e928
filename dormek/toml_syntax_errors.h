// A syntax error toml++ found in a text, told as the reader tells every
// other problem: what is wrong and how to put it right, for the mistakes a
// text written by hand makes (a quote or a bracket not closed, a key
// without = or value, a word not in quotes, a backslash in "...", a key or a
// table given twice, a file not saved in UTF-8). An error this does not
// know keeps toml++'s own description, so that nothing is hidden.
//
// Positions are lines and columns from 1, columns in characters, as toml++
// counts them; where toml++ points inside a value or one character short,
// the place is moved to what the words speak of (the start of the value,
// the backslash, the byte that is not UTF-8), never off its line but for
// that last one. The table of toml++'s descriptions is in the .cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SyntaxProblem {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string what;
};

// The problem toml++ described as `description` at `line`:`column` of
// `text`, in the reader's words where they are known.
SyntaxProblem describe_syntax_error(std::string_view text, std::string_view description, std::uint32_t line,
                                    std::uint32_t column);
