// The names of the keys, in one place: the BIOS scan codes of the extended
// keys with a fixed meaning, and the field-key values that the field editor
// and the forms pass around (keyboard.h: a character as its code, an
// extended key as its scan code negated).
#pragma once

#include <cstdint>

namespace scan {
inline constexpr std::uint16_t kCtrlC = 0x03;
inline constexpr std::uint16_t kShiftTab = 0x0F;
inline constexpr std::uint16_t kF1 = 0x3B;
inline constexpr std::uint16_t kF9 = 0x43;
inline constexpr std::uint16_t kF10 = 0x44;
inline constexpr std::uint16_t kHome = 0x47;
inline constexpr std::uint16_t kUp = 0x48;
inline constexpr std::uint16_t kPgUp = 0x49;
inline constexpr std::uint16_t kLeft = 0x4B;
inline constexpr std::uint16_t kRight = 0x4D;
inline constexpr std::uint16_t kEnd = 0x4F;
inline constexpr std::uint16_t kDown = 0x50;
inline constexpr std::uint16_t kPgDn = 0x51;
inline constexpr std::uint16_t kIns = 0x52;
inline constexpr std::uint16_t kDel = 0x53;
inline constexpr std::uint16_t kCtrlLeft = 0x73;
inline constexpr std::uint16_t kCtrlRight = 0x74;
inline constexpr std::uint16_t kCtrlEnd = 0x75;
inline constexpr std::uint16_t kCtrlHome = 0x77;
}  // namespace scan

// Field-key values.
namespace key {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kCtrlEnter = 10;  // Ctrl-J, as the BIOS gives Ctrl-Enter
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kShiftTab = -scan::kShiftTab;
inline constexpr int kUp = -scan::kUp;
inline constexpr int kDown = -scan::kDown;
}  // namespace key

// Enter, Ctrl-Enter and Esc close a one-line dialog; any other ending key
// (an arrow, Tab) leaves it open.
inline constexpr bool closes_dialog(int field_key) {
    return field_key == key::kEnter || field_key == key::kCtrlEnter || field_key == key::kEscape;
}
