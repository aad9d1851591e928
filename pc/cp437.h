// Code page 437: the PC's character set, as Unicode and as its nearest
// ASCII. Byte 0 shows as a blank (the PC draws an empty cell for it); the
// other control codes have their familiar glyphs, as video memory shows them.
// Which of the two a terminal gets, and where its alternate character set
// stands in, is terminal_glyphs.cpp's decision.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

char32_t cp437_to_unicode(std::uint8_t byte);
// The byte for a Unicode character, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t c);
// The printable ASCII character (32-126) nearest in shape to a byte's glyph,
// one for one, so that a screen drawn in ASCII keeps every column: letters
// lose their accents, box drawing becomes + - | =, shades and blocks : % #.
char cp437_to_ascii(std::uint8_t byte);
// UTF-8 text of a run of code page 437 bytes.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace pc
