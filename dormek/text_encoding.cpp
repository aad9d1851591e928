// UTF-8 into code page 437; see text_encoding.h.
#include "dormek/text_encoding.h"

#include <cstdint>
#include <cstdio>

#include "pc/cp437.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The next code point of `text` from `at`, which moves past it. A broken or
// overlong sequence is one U+FFFD for its first byte.
char32_t next_code_point(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<std::uint8_t>(text[at++]);
    if (lead < 0x80) return lead;
    int more = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        c = lead & 0x07;
    } else {
        return kReplacement;
    }
    if (at + static_cast<std::size_t>(more) > text.size()) return kReplacement;
    for (int i = 0; i < more; ++i) {
        const auto b = static_cast<std::uint8_t>(text[at + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) return kReplacement;
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
    at += static_cast<std::size_t>(more);
    return c;
}

}  // namespace

bool utf8_to_cp437(std::string_view utf8, std::string& bytes, UnmappedCharacter* unmapped) {
    bytes.clear();
    std::size_t at = 0;
    for (std::size_t position = 0; at < utf8.size(); ++position) {
        const std::size_t start = at;
        const char32_t c = next_code_point(utf8, at);
        const int byte = pc::unicode_to_cp437(c);
        // Code page 437's byte 0 also shows as a blank, but a text's byte 0
        // is its terminator: a blank is always byte 32 (pc/cp437's answer).
        if (byte <= 0) {
            if (unmapped != nullptr) *unmapped = {c, position, std::string(utf8.substr(start, at - start))};
            return false;
        }
        bytes += static_cast<char>(byte);
    }
    return true;
}

std::string describe_character(const UnmappedCharacter& character) {
    const char32_t c = character.code_point;
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == kReplacement) return name;
    return "\"" + character.utf8 + "\" (" + name + ")";
}
