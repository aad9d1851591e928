// What the text reader looks at before toml++ does. toml++ 3.3.0 (the
// version Debian ships) asks whether a character other than ASCII is
// whitespace wherever whitespace may stand, and for most such characters
// (é, ü, the box-drawing ones...) that question ends in a path the library
// marks unreachable: undefined behaviour on a stray "é" after a value or at
// the start of a line. TOML allows such characters only in quoted texts
// and comments, so a character outside them is refused here, with its
// place, before the library sees it; and so is the one valid place the
// library cannot take either: a character other than ASCII first after a
// line-ending backslash in a """ text (or, never valid, right after a
// backslash there). This is no parser: it only follows where quoted texts
// and comments begin and end, which toml++ then reads in full.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct UnsafeCharacter {
    std::uint32_t line = 0;    // from 1, as toml++ counts
    std::uint32_t column = 0;  // from 1, in characters
    std::string what;          // what is wrong, in the reader's words
};

// The first character of `text` that must not reach toml++, or none.
std::optional<UnsafeCharacter> find_unsafe_character(std::string_view text);
