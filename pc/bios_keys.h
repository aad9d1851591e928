// Keystrokes as the BIOS keyboard service delivers them: a scan code and a
// character byte (0 for extended keys). The terminal backend maps terminal
// keys to these; tests script with them.
#pragma once

#include <cstdint>

namespace pc {

struct BiosKey {
    std::uint8_t scan = 0;
    std::uint8_t character = 0;
    constexpr bool operator==(const BiosKey&) const = default;
};

// The key a US keyboard produces for a character byte: its scan code with the
// character. Bytes above 127 (typed with Alt and the keypad on a PC) have scan
// code 0.
BiosKey key_for_character(std::uint8_t character);

namespace keys {
inline constexpr BiosKey kEsc{0x01, 0x1B};
inline constexpr BiosKey kBackspace{0x0E, 0x08};
inline constexpr BiosKey kTab{0x0F, 0x09};
inline constexpr BiosKey kShiftTab{0x0F, 0x00};
inline constexpr BiosKey kEnter{0x1C, 0x0D};
inline constexpr BiosKey kCtrlEnter{0x1C, 0x0A};
inline constexpr BiosKey kCtrlC{0x2E, 0x03};
inline constexpr BiosKey kSpace{0x39, 0x20};
inline constexpr BiosKey kF1{0x3B, 0}, kF2{0x3C, 0}, kF3{0x3D, 0}, kF4{0x3E, 0}, kF5{0x3F, 0};
inline constexpr BiosKey kF6{0x40, 0}, kF7{0x41, 0}, kF8{0x42, 0}, kF9{0x43, 0}, kF10{0x44, 0};
inline constexpr BiosKey kHome{0x47, 0};
inline constexpr BiosKey kUp{0x48, 0};
inline constexpr BiosKey kPgUp{0x49, 0};
inline constexpr BiosKey kLeft{0x4B, 0};
inline constexpr BiosKey kRight{0x4D, 0};
inline constexpr BiosKey kEnd{0x4F, 0};
inline constexpr BiosKey kDown{0x50, 0};
inline constexpr BiosKey kPgDn{0x51, 0};
inline constexpr BiosKey kIns{0x52, 0};
inline constexpr BiosKey kDel{0x53, 0};
inline constexpr BiosKey kCtrlLeft{0x73, 0};
inline constexpr BiosKey kCtrlRight{0x74, 0};
inline constexpr BiosKey kCtrlEnd{0x75, 0};
inline constexpr BiosKey kCtrlHome{0x77, 0};
}  // namespace keys

}  // namespace pc
