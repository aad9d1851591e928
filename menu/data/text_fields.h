// Helpers for the texts of the records and of the program: fixed-size,
// NUL-terminated code page 437 fields. A field read from a damaged file may
// lack its NUL, so every read here stops at the field's size; every write
// cuts the text to the field and clears the bytes after it.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// Removes trailing blanks from a text in place.
inline void trim_right(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

// The field's text: up to its first NUL, and never past its last byte.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N - 1));
}

// Writes the text into the field, cut to N - 1 characters, the rest of the
// field cleared.
template <std::size_t N>
void set_field(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    if (text != nullptr) std::memcpy(field, text, strnlen(text, N - 1));
}
