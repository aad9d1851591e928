// The small text rules commands share: DOS's blanks, trimming them, and
// comparing names without regard to case (ASCII only, as DOS upper-cases
// names).
#pragma once

#include <cstddef>
#include <string_view>

#include "pc/ascii.h"

namespace command {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
using pc::ascii_upper;

inline std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

inline std::string_view trim_left(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

using pc::same_ignoring_case;

}  // namespace command
