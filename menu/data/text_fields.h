// Helpers for the texts of the records and of the program: fixed-size,
// NUL-terminated code page 437 fields.
#pragma once

#include <cstring>

// Removes trailing blanks from a text in place.
inline void trim_right(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}
