// INT 10h, the video BIOS, for the text modes: cursor shape and position,
// scrolling, writing runs of a character, the border colour, the mode query
// and the VGA functionality/state query. Units are character cells; the
// active page's cells start at its regen offset in video memory. Writes are
// clipped to the adapter's video memory, so no count can reach past it.
#include <algorithm>

#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/services.h"

namespace pc {
namespace {

constexpr int kRows = 25;

bool mono() { return is_monochrome_adapter(profile().adapter); }
std::uint16_t video_segment() { return mono() ? kMonoVideoSegment : kColourVideoSegment; }
// Text memory the adapter has: 4 KiB on a monochrome card, 32 KiB on colour ones.
std::uint32_t video_bytes() { return mono() ? 0x1000 : 0x8000; }
int columns() { return std::max<int>(1, read_word(bda::kSegment, bda::kColumns)); }

std::uint16_t page_offset(std::uint8_t page) {
    return static_cast<std::uint16_t>(page * read_word(bda::kSegment, bda::kRegenLength));
}

void write_cell(std::uint32_t offset, std::uint8_t ch, std::uint8_t attr, bool with_attr) {
    if (offset + 1 >= video_bytes()) return;
    write_byte(video_segment(), static_cast<std::uint16_t>(offset), ch);
    if (with_attr) write_byte(video_segment(), static_cast<std::uint16_t>(offset + 1), attr);
}

void set_cursor_shape(Registers& regs) {
    write_word(bda::kSegment, bda::kCursorShape, regs.cx);
    set_crtc_register(0x0A, regs.ch());
    set_crtc_register(0x0B, regs.cl());
}

void get_cursor(Registers& regs) {
    const std::uint8_t page = regs.bh() & 7;
    regs.dx = read_word(bda::kSegment, static_cast<std::uint16_t>(bda::kCursorPositions + 2 * page));
    regs.cx = read_word(bda::kSegment, bda::kCursorShape);
}

// Function 06h: scroll the window up by AL lines (0 clears it), new lines in
// attribute BH. Corners outside the screen are clipped to it.
void scroll_up(Registers& regs) {
    const int cols = columns();
    const int top = std::min<int>(regs.ch(), kRows - 1);
    const int left = std::min<int>(regs.cl(), cols - 1);
    const int bottom = std::min<int>(regs.dh(), kRows - 1);
    const int right = std::min<int>(regs.dl(), cols - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    int lines = regs.al();
    if (lines == 0 || lines > height) lines = height;
    const std::uint32_t base = page_offset(read_byte(bda::kSegment, bda::kActivePage));
    const std::uint16_t seg = video_segment();
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            const std::uint32_t dst = base + static_cast<std::uint32_t>((row * cols + col) * 2);
            const int src_row = row + lines;
            if (src_row <= bottom) {
                const std::uint32_t src = base + static_cast<std::uint32_t>((src_row * cols + col) * 2);
                if (src + 1 < video_bytes())
                    write_cell(dst, read_byte(seg, static_cast<std::uint16_t>(src)),
                               read_byte(seg, static_cast<std::uint16_t>(src + 1)), true);
            } else {
                write_cell(dst, ' ', regs.bh(), true);
            }
        }
    }
}

// Function 09h: CX copies of AL in attribute BL from the cursor of page BH;
// the cursor does not move and the run may continue past the row's end.
void write_char_attr(Registers& regs) {
    const std::uint8_t page = regs.bh() & 7;
    const std::uint16_t cursor =
        read_word(bda::kSegment, static_cast<std::uint16_t>(bda::kCursorPositions + 2 * page));
    const int row = cursor >> 8, col = cursor & 0xFF;
    std::uint32_t offset = page_offset(page) + static_cast<std::uint32_t>((row * columns() + col) * 2);
    for (std::uint32_t i = 0; i < regs.cx && offset + 1 < video_bytes(); ++i, offset += 2)
        write_cell(offset, regs.al(), regs.bl(), true);
}

void set_border(Registers& regs) {
    if (regs.bh() != 0) return;  // BH = 1 selects a CGA graphics palette: not a text-mode matter
    const std::uint8_t palette = read_byte(bda::kSegment, bda::kCrtPalette);
    write_byte(bda::kSegment, bda::kCrtPalette, static_cast<std::uint8_t>((palette & 0xF0) | (regs.bl() & 0x0F)));
}

void get_mode(Registers& regs) {
    regs.set_al(read_byte(bda::kSegment, bda::kVideoMode));
    regs.set_ah(static_cast<std::uint8_t>(columns()));
    regs.set_bh(read_byte(bda::kSegment, bda::kActivePage));
}

// Function 1Bh: only a VGA BIOS knows it. It fills the 64-byte state buffer
// at ES:DI and answers AL = 1Bh; the fields filled are the ones a text-mode
// program could look at (mode, columns, rows, character height, cursors).
void functionality_state(Registers& regs) {
    if (profile().adapter != VideoAdapter::Vga || regs.bx != 0) return;
    const std::uint32_t buffer = linear(regs.es, regs.di);
    for (std::uint32_t i = 0; i < 64; ++i) write_linear(buffer + i, 0);
    // Offset 0: far pointer to the static functionality table (in ROM).
    write_linear(buffer + 0, 0x00);
    write_linear(buffer + 1, 0x00);
    write_linear(buffer + 2, 0x00);
    write_linear(buffer + 3, 0xC0);
    write_linear(buffer + 4, read_byte(bda::kSegment, bda::kVideoMode));
    write_linear(buffer + 5, static_cast<std::uint8_t>(columns()));
    write_linear(buffer + 7, static_cast<std::uint8_t>(read_word(bda::kSegment, bda::kRegenLength) >> 8));
    for (std::uint32_t i = 0; i < 16; ++i)
        write_linear(buffer + 0x0B + i, read_byte(bda::kSegment, static_cast<std::uint16_t>(bda::kCursorPositions + i)));
    write_linear(buffer + 0x1B, read_byte(bda::kSegment, bda::kCursorShape));
    write_linear(buffer + 0x1C, read_byte(bda::kSegment, bda::kCursorShape + 1));
    write_linear(buffer + 0x1D, read_byte(bda::kSegment, bda::kActivePage));
    write_linear(buffer + 0x22, 25);
    write_linear(buffer + 0x23, 16);
    write_linear(buffer + 0x25, 0x08);  // active display: VGA with analogue colour display
    regs.set_al(0x1B);
}

}  // namespace

void int10_video(Registers& regs) {
    switch (regs.ah()) {
        case 0x01: set_cursor_shape(regs); break;    // set cursor shape
        case 0x03: get_cursor(regs); break;          // read cursor position and shape
        case 0x06: scroll_up(regs); break;           // scroll window up / clear
        case 0x09: write_char_attr(regs); break;     // write character and attribute at cursor
        case 0x0B: set_border(regs); break;          // set border (overscan) colour
        case 0x0F: get_mode(regs); break;            // get current video mode
        case 0x1B: functionality_state(regs); break; // functionality/state information
        default: regs.carry = true; break;
    }
}

}  // namespace pc
