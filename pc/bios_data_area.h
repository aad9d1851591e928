// The BIOS data area at 0040:0000 and the other fixed places of a PC's low
// memory, each with the meaning it has on a real machine. This is the one
// place these offsets are named; everything else uses the names.
#pragma once

#include <cstdint>

namespace pc::bda {

inline constexpr std::uint16_t kSegment = 0x0040;

inline constexpr std::uint16_t kEquipment = 0x10;        // word: INT 11h equipment list
inline constexpr std::uint16_t kMemorySizeKb = 0x13;     // word: INT 12h conventional memory in KB
inline constexpr std::uint16_t kKeyboardFlags = 0x17;    // byte: shift states
inline constexpr std::uint16_t kKeyboardHead = 0x1A;     // word: offset (from 0040h) of the next key to read
inline constexpr std::uint16_t kKeyboardTail = 0x1C;     // word: offset of the next free slot
inline constexpr std::uint16_t kKeyboardBufferStart = 0x1E;  // 16 word slots 1Eh..3Dh
inline constexpr std::uint16_t kKeyboardBufferEnd = 0x3E;    // one past the last slot
// Keys the buffer holds at most: one slot stays free, so that head == tail
// means empty.
inline constexpr int kKeyboardBufferKeys = (kKeyboardBufferEnd - kKeyboardBufferStart) / 2 - 1;
static_assert(kKeyboardBufferKeys == 15);
inline constexpr std::uint16_t kVideoMode = 0x49;        // byte: current video mode
inline constexpr std::uint16_t kColumns = 0x4A;          // word: text columns
inline constexpr std::uint16_t kRegenLength = 0x4C;      // word: bytes per video page
inline constexpr std::uint16_t kRegenStart = 0x4E;       // word: offset of the active page in video memory
inline constexpr std::uint16_t kCursorPositions = 0x50;  // 8 words, one per page: high byte row, low column
inline constexpr std::uint16_t kCursorShape = 0x60;      // word: high byte start line, low byte end line
inline constexpr std::uint16_t kActivePage = 0x62;       // byte
inline constexpr std::uint16_t kCrtcPort = 0x63;         // word: 3D4h colour, 3B4h monochrome
inline constexpr std::uint16_t kCrtModeControl = 0x65;   // byte: last value written to the mode register
inline constexpr std::uint16_t kCrtPalette = 0x66;       // byte: last value written to the CGA palette register
inline constexpr std::uint16_t kTickCount = 0x6C;        // dword: timer ticks since midnight (18.2 Hz)
inline constexpr std::uint16_t kMidnightFlag = 0x70;     // byte: nonzero once the tick count passed midnight
inline constexpr std::uint16_t kKeyboardBufferStartPtr = 0x80;  // word: buffer start offset (AT BIOS)
inline constexpr std::uint16_t kKeyboardBufferEndPtr = 0x82;    // word: buffer end offset (AT BIOS)
inline constexpr std::uint16_t kRows = 0x84;             // byte: rows on screen minus one (EGA and later)
inline constexpr std::uint16_t kCharHeight = 0x85;       // word: scan lines per character (EGA and later)
inline constexpr std::uint16_t kEgaInfo = 0x87;          // byte: EGA information; bit 3 set = EGA not active

// Timer ticks in a day: the BIOS counts 1573040 (0x1800B0) and then wraps to 0.
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;

}  // namespace pc::bda

namespace pc {

inline constexpr std::uint16_t kColourVideoSegment = 0xB800;
inline constexpr std::uint16_t kMonoVideoSegment = 0xB000;
inline constexpr std::uint16_t kRomSegment = 0xF000;
inline constexpr std::uint16_t kModelByteOffset = 0xFFFE;
// Every vector points at this IRET in the BIOS ROM at boot, as an untouched
// PC's would for the interrupts it does not serve; a vector pointed back at
// it stands for DOS's own handling (for INT 23h: Ctrl-C ends the program).
inline constexpr std::uint16_t kRomIretOffset = 0xFF53;

}  // namespace pc
