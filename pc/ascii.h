// ASCII case as DOS folds it for commands, switches, short-cut letters and
// passwords: only a-z have capitals here; every other byte (code page 437's
// accented letters among them) stays as it is, whatever the host's locale
// says. One definition for every program of the system.
#pragma once

namespace pc {

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace pc
