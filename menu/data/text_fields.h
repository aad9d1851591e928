// Helpers for the texts of the records and of the program: fixed-size,
// NUL-terminated code page 437 fields, and the bounded copies that screens
// and runs make of them. A field read from a damaged file may lack its NUL,
// so every read here stops at the field's last byte: an N-byte field holds
// at most N - 1 characters. Every write cuts the text to its room and ends
// it with a NUL; a null text counts as empty everywhere.
//
// The copies return std::array so that a caller holds the text by value:
// several of the routines that take a copy (open_window, draw_frame) may
// cut the text in place, and must never cut a record's own field or a
// table of ours.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

// The text's length, counting at most limit characters.
inline std::size_t text_length(const char* text, std::size_t limit) {
    return text != nullptr ? strnlen(text, limit) : 0;
}
// The length of a text of the program's own, which always has its NUL.
inline std::size_t text_length(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

// The field's length: up to its first NUL, and never past its last byte.
template <std::size_t N>
std::size_t field_length(const char (&field)[N]) {
    static_assert(N > 0);
    return strnlen(field, N - 1);
}

// The field's text as a string, as field_length bounds it.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
    return std::string(field, field_length(field));
}

// At most N characters of the text, NUL-terminated, the rest of the array
// cleared.
template <std::size_t N>
std::array<char, N + 1> bounded_copy(const char* text) {
    std::array<char, N + 1> out{};
    const std::size_t n = text_length(text, N);
    if (n > 0) std::memcpy(out.data(), text, n);
    return out;
}

// The field's text in an array of the field's own size.
template <std::size_t N>
std::array<char, N> field_copy(const char (&field)[N]) {
    static_assert(N > 0);
    return bounded_copy<N - 1>(field);
}

// Writes at most limit characters of the text into the array (never more
// than it holds with its NUL), the bytes after them cleared.
template <std::size_t N>
void set_text(std::array<char, N>& out, const char* text, std::size_t limit = N - 1) {
    static_assert(N > 0);
    const std::size_t n = text_length(text, limit < N - 1 ? limit : N - 1);
    // memmove: the text may be the array's own.
    if (n > 0) std::memmove(out.data(), text, n);
    std::memset(out.data() + n, 0, N - n);
}

// Writes the text into the field, cut to N - 1 characters, the rest of the
// field cleared.
template <std::size_t N>
void set_field(char (&field)[N], const char* text) {
    static_assert(N > 0);
    const std::size_t n = text_length(text, N - 1);
    if (n > 0) std::memmove(field, text, n);
    std::memset(field + n, 0, N - n);
}

// Stores the text into the field as the menu file's writers store a text:
// its characters, cut to N - 1, and their NUL. The bytes after the NUL stay
// as they were: they carry no meaning, and a record rewritten keeps them.
// A password is stored with set_field instead, so that no older, longer
// password stays readable behind its terminator.
template <std::size_t N>
void store_text(char (&field)[N], const char* text) {
    static_assert(N > 0);
    const std::size_t n = text_length(text, N - 1);
    if (n > 0) std::memmove(field, text, n);
    field[n] = '\0';
}

// Copies a whole field into one of the same size, every byte: those after
// the NUL too, which a record's rewrites carry unchanged (see
// terminate_field).
template <std::size_t N>
void copy_field(char (&to)[N], const char (&from)[N]) {
    std::memmove(to, from, N);
}

// Gives a field without a NUL one at its last byte, so that every reader
// in memory finds one. A field that has one anywhere keeps every byte as it
// was: the bytes after the NUL mean nothing, but every rewrite of the record
// carries them unchanged.
template <std::size_t N>
void terminate_field(char (&field)[N]) {
    static_assert(N > 0);
    if (std::memchr(field, '\0', N) == nullptr) field[N - 1] = '\0';
}

// Removes trailing blanks from a text in place.
inline void trim_right(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}
