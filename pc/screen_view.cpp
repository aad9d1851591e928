// Reading the display back from video memory; see screen_view.h.
#include "pc/screen_view.h"

#include <algorithm>
#include <cstring>

#include "pc/bios_data_area.h"
#include "pc/cp437.h"
#include "pc/cpu.h"
#include "pc/machine_memory.h"

namespace pc {
namespace {

// Reads the display through BIOS data area words fetched afresh on each call, so a mode or page
// change shows at once. This address calculation serves the single-cell readers, which the row and
// screen strings are built on, while read_visible_page copies the page in bulk by the same
// wrapping rule. The cursor comes from CRT controller registers instead, and the reading point is
// the one piece of state kept here. Rows and columns are not range-checked.
std::uint32_t cell_address(int row, int column) {
    const std::uint32_t offset = read_word(bda::kSegment, bda::kRegenStart) +
                                 static_cast<std::uint32_t>((row * screen_columns() + column) * 2);
    return linear(video_segment(), 0) + (offset & 0x7FFF);
}

ReadingPoint g_reading_point;

}  // namespace

void set_reading_point(int row, int column) { g_reading_point = {true, row, column}; }
void clear_reading_point() { g_reading_point = ReadingPoint{}; }
ReadingPoint reading_point() { return g_reading_point; }

std::uint16_t video_segment() {
    // Both bits must be set for monochrome: 0x30 selects it, while 0x20 or 0x10 means colour.
    return (read_word(bda::kSegment, bda::kEquipment) & 0x30) == 0x30 ? kMonoVideoSegment : kColourVideoSegment;
}

// Anything but 40 counts as 80, which keeps a page within kMaxScreenBytes.
int screen_columns() { return read_word(bda::kSegment, bda::kColumns) == 40 ? 40 : 80; }

int read_visible_page(ScreenBytes& out) {
    constexpr int kVideoWindow = 0x8000;  // text pages wrap inside 32 KiB of video memory
    const int bytes = kScreenRows * screen_columns() * 2;
    const std::uint8_t* video = memory_base() + linear(video_segment(), 0);
    const int start = read_word(bda::kSegment, bda::kRegenStart) & (kVideoWindow - 1);
    // With start 0x7F00 and 80 columns, 256 of the 4000 bytes come from the window's end and 3744
    // from its beginning. Without a wrap the second copy has length 0.
    const int first = std::min(bytes, kVideoWindow - start);
    std::memcpy(out.data(), video + start, static_cast<std::size_t>(first));
    std::memcpy(out.data() + first, video, static_cast<std::size_t>(bytes - first));
    return bytes;
}

std::uint8_t screen_char(int row, int column) { return read_linear(cell_address(row, column)); }

std::uint8_t screen_attribute(int row, int column) { return read_linear(cell_address(row, column) + 1); }

std::string screen_row_bytes(int row) {
    std::string bytes;
    for (int c = 0; c < screen_columns(); ++c) bytes += static_cast<char>(screen_char(row, c));
    return bytes;
}

std::string screen_row_text(int row) { return cp437_to_utf8(screen_row_bytes(row)); }

std::string screen_text() {
    std::string text;
    for (int r = 0; r < kScreenRows; ++r) text += screen_row_text(r) + "\n";
    return text;
}

ShownCursor shown_cursor() {
    const std::uint8_t start = crtc_register(0x0A);
    const int location = (crtc_register(0x0E) << 8) | crtc_register(0x0F);
    // The regen start counts bytes and the CRTC location counts cells, hence the halving: start
    // 0x1000 is cell 2048, so location 2133 gives cell 85, row 1, column 5 at 80 columns.
    const int page_cells = read_word(bda::kSegment, bda::kRegenStart) / 2;
    const int cell = location - page_cells;
    ShownCursor cursor;
    const int columns = screen_columns();
    // Division truncates toward zero, so without this test cell -1 would land in row 0.
    cursor.row = cell >= 0 ? cell / columns : -1;
    cursor.column = cell >= 0 ? cell % columns : -1;
    cursor.visible = (start & 0x20) == 0 && (start & 0x1F) < 16 && cell >= 0 && cursor.row < kScreenRows;
    return cursor;
}

}  // namespace pc
