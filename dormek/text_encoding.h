// The text form's characters: its texts are UTF-8, the menu file's code page
// 437 bytes, and each character of one is one byte of the other through the
// table the terminal draws with (pc/cp437.h). This file decodes the UTF-8
// side; pc/cp437.h encodes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A character of a text that code page 437 has no byte for.
struct UnmappedCharacter {
    char32_t code_point = 0;
    std::size_t position = 0;  // counted in characters from 0
    std::string utf8;          // its bytes in the text
};

// The code page 437 bytes of a UTF-8 text, one per character. Returns true;
// or false with *unmapped set to the first character that has no byte (a
// byte sequence that is no UTF-8 counts as U+FFFD, which has none).
bool utf8_to_cp437(std::string_view utf8, std::string& bytes, UnmappedCharacter* unmapped);

// How a message shows the character: in quotes with its code point ("€"
// (U+20AC)), or by its code point alone when it would not show (a control
// character, a broken sequence).
std::string describe_character(const UnmappedCharacter& character);
