// ASCII case as DOS folds it for commands, switches, short-cut letters and
// passwords: only a-z have capitals here; every other byte (code page 437's
// accented letters among them) stays as it is, whatever the host's locale
// says. One definition for every program of the system.
#pragma once

#include <cstddef>
#include <string_view>

namespace pc {

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal but for the case of ASCII letters: names of files, programs and
// commands as DOS compares them.
constexpr bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

}  // namespace pc
